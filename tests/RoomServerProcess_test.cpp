// The real `arena room-server` as a child process on 127.0.0.1, with players' engines in this
// process talking to it over UDP. These cross a real socket, so they step the engines with the
// wall clock and wait, with small sleeps and generous limits, until what they look for arrives;
// they never assert on how long anything took.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/ChildProcess.h"
#include "net/link/EnetTransport.h"
#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using testing::CopyOf;
using testing::IdOf;
using testing::IntSync;
using testing::Player;
using Clock = std::chrono::steady_clock;
using ::arena::testing::ArenaBin;
using ::arena::testing::Child;

// Starts the room server as a child process and checks what players' engines here see of it:
// shared state, refusals, dropped connections and shutdown. StartServer reads the chosen address
// from the server's first output line, so it has to run before AddPlayer or TalkRaw, which both
// connect to that address. PumpUntil steps the engines until a condition holds, and TalkRaw sends
// hand-made packets in place of a real client. Server-side effects are read from the child's error
// output. The command line tests need no players and check only how the program ends and what it
// says.
const char* kAppKey = "arena-key";

class RoomServerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests of this fixture need no check
    // of their own.
    if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  }

  // Starts the server on a free port; short timeouts keep the departure tests quick.
  void StartServer(std::vector<std::string> extra = {}) {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the real port
    // is then known only from the first line the server prints.
    std::vector<std::string> args = {ArenaBin(),  "room-server", "--port",         "0",
                                     "--app-key", kAppKey,       "--peer-timeout", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server_.Start(args));
    std::string line = server_.ReadLine();
    std::size_t at = line.find("udp:127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << "first line: " << line << "\n" << server_.err();
    UdpAddress parsed;
    std::string error;
    // Takes the text up to the next space. Without one, find gives npos and the length covers the
    // rest of the line.
    address_ = line.substr(at, line.find(' ', at) - at);
    ASSERT_TRUE(ParseUdpAddress(address_, parsed, error)) << error;
  }

  Player& AddPlayer(const std::string& room, std::string appKey = kAppKey) {
    auto p = std::make_unique<Player>();
    EngineOptions options;
    options.name = "player" + std::to_string(players_.size());
    p->engine = std::make_unique<Engine>(options);
    Engine& e = *p->engine;
    testing::RoomTestWorld::RegisterContent(e);
    // What `arena room-load` players spawn.
    e.RegisterTemplate("LoadAvatar", [](Engine& en) -> GameObject& {
      GameObject& o = en.CreateObject("LoadAvatar");
      o.AddComponent<RealtimeView>();
      o.AddComponent<IntSync>();
      o.AddComponent<RealtimeTransform>();
      en.CreateObject("Body", &o).AddComponent<RealtimeTransform>();
      return o;
    });
    // The scene callback needs a pointer that still holds after the unique_ptr has moved into
    // players_. The Player itself never moves, so the reference returned here also stays good
    // while more players are added.
    Player* raw = p.get();
    e.RegisterScene("SampleScene", [this, raw, appKey](Engine& en) {
      GameObject& net = en.CreateObject("Network");
      raw->client = &net.AddComponent<RoomClient>();
      raw->client->SetAppSettings({"local", appKey, address_});
      raw->client->SetConnector(&connector_);
      // Part of the scene in every engine and not spawned through the room, so its value is shared
      // without anyone calling Instantiate.
      en.CreateObject("PlayerCount").AddComponent<IntSync>();
    });
    // The client pointer is filled in by the scene callback, so the scene has to be built before
    // Connect. The frame of length 0 lets it load without passing game time.
    e.LoadScene("SampleScene");
    e.Frame(0);
    raw->client->Connect(room);
    players_.push_back(std::move(p));
    return *raw;
  }

  // One frame for every engine, with the real time since the last one.
  void Frame() {
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - lastFrame_).count();
    lastFrame_ = now;
    // After a stall of 2 s the engines advance only 0.1 s and the rest is dropped, not made up
    // later, because lastFrame_ has already moved on. The lower bound keeps a frame from having no
    // length.
    dt = std::clamp(dt, 0.001f, 0.1f);
    for (auto& p : players_) {
      if (p->engine) p->engine->Frame(dt);
    }
  }

  // Checks the condition after each frame and once more when the time is up. The condition may do
  // work of its own, as in TalkRaw, so it must bear being called many times.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 10) {
    auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  bool AllConnected(const std::vector<Player*>& ps) {
    for (Player* p : ps) {
      if (!p->client->connected()) return false;
    }
    return true;
  }

  // A client speaking the wire itself: sends `packets` once connected, then keeps what comes
  // until the server closes the connection.
  std::vector<TransportEvent> TalkRaw(const std::vector<std::vector<std::uint8_t>>& packets) {
    std::vector<TransportEvent> got;
    UdpAddress udp;
    std::string error;
    EXPECT_TRUE(ParseUdpAddress(address_, udp, error)) << error;
    auto raw = EnetClientTransport::Connect(udp, {.timeoutSeconds = 2}, error);
    if (raw == nullptr) {
      ADD_FAILURE() << error;
      return got;
    }
    bool closed = false;
    const auto start = Clock::now();
    // The raw connection belongs to no engine, so it is stepped by hand inside the condition. The
    // engines keep running meanwhile; players left idle could pass the server's one-second peer
    // timeout.
    EXPECT_TRUE(PumpUntil([&] {
      // The transport is given seconds since its own start, not the wall clock.
      raw->Step(std::chrono::duration<double>(Clock::now() - start).count());
      TransportEvent e;
      while (raw->Poll(e)) {
        if (e.kind == TransportEvent::Kind::Connected) {
          // Nothing can be sent before this event. The packets go out in the order given, which
          // lets a test put a good Hello ahead of a bad packet.
          for (const auto& p : packets) {
            raw->Send(EnetClientTransport::kConnection, Channel::Reliable, p);
          }
        }
        // Remembered across calls, and the loop still drains the events that are left, so the
        // returned list is complete up to the close.
        closed = closed || e.kind == TransportEvent::Kind::Disconnected;
        got.push_back(std::move(e));
      }
      raw->Flush();
      return closed;
    })) << server_.err();
    return got;
  }

  static IntSync& LobbySync(Player& p) {
    return *p.engine->Find("PlayerCount")->GetComponent<IntSync>();
  }

  Child server_;
  std::string address_;
  // Each RoomClient keeps a plain pointer to this connector. Members are destroyed in reverse
  // order, so it must stay declared before players_ for the engines to go first.
  EnetConnector connector_{{.timeoutSeconds = 1}};
  std::vector<std::unique_ptr<Player>> players_;
  Clock::time_point lastFrame_ = Clock::now();
};

TEST_F(RoomServerProcess, SixPlayersShareModelsSpawnsAndTransforms) {
  StartServer();
  std::vector<Player*> six;
  for (int i = 0; i < 6; ++i) six.push_back(&AddPlayer("40"));
  ASSERT_TRUE(PumpUntil([&] { return AllConnected(six); }));

  std::vector<ObjectId> probes;
  for (int i = 0; i < 6; ++i) {
    GameObject* probe = six[i]->client->Instantiate(
        "Probe", {static_cast<float>(i), 0, 0}, Quaternion::Identity(), {.ownedByClient = true});
    ASSERT_NE(probe, nullptr);
    // Each player gives its own probe a different value, 100 to 105, so a copy mixed up with
    // another player's would be noticed.
    probe->GetComponent<IntSync>()->set(100 + i);
    probes.push_back(IdOf(*probe));
  }
  LobbySync(*six[2]).set(45);

  // Looks at all 36 pairs of player and probe. A copy that has not arrived yet counts as not seen,
  // so this can be polled from the start.
  auto everyoneSees = [&](auto&& check) {
    for (Player* p : six) {
      for (int i = 0; i < 6; ++i) {
        GameObject* copy = CopyOf(*p, probes[i]);
        if (copy == nullptr || !check(*copy, i)) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(PumpUntil([&] {
    return everyoneSees(
        [](GameObject& o, int i) { return o.GetComponent<IntSync>()->value() == 100 + i; });
  })) << server_.err();
  ASSERT_TRUE(PumpUntil([&] {
    for (Player* p : six) {
      if (LobbySync(*p).value() != 45) return false;
    }
    return true;
  }));

  // Every owner moves its probe; every copy follows.
  for (int i = 0; i < 6; ++i) {
    // Only the owner's copy is moved, and x stays different for each probe, so the other copies
    // can reach the position only through the server.
    CopyOf(*six[i], probes[i])->transform().SetPosition({static_cast<float>(i), 7, -3});
  }
  ASSERT_TRUE(PumpUntil([&] {
    return everyoneSees([](GameObject& o, int i) {
      Vector3 want{static_cast<float>(i), 7, -3};
      return (o.transform().position() - want).Magnitude() < 0.01f;
    });
  }));

  // Pings come from real round trips through the server process.
  ASSERT_TRUE(PumpUntil([&] {
    for (Player* p : six) {
      // Written as a negated comparison so that -1, the value without a connection, keeps the wait
      // going.
      if (!(p->client->ping() > 0)) return false;
    }
    return true;
  }));
  for (Player* p : six) EXPECT_LT(p->client->ping(), 1000.0f);
}

TEST_F(RoomServerProcess, RefusalsCarryAReasonTheClientLogs) {
  // One room of two clients: the first two players use up both limits, so each later join meets a
  // refusal.
  StartServer({"--max-rooms", "1", "--max-clients", "2"});
  Player& first = AddPlayer("40");
  Player& second = AddPlayer("40");
  ASSERT_TRUE(PumpUntil([&] { return AllConnected({&first, &second}); }));
  struct Case {
    const char* room;
    const char* appKey;
    const char* reason;
  };
  // The wrong key is tried on a full room and is still the reason given, so the key is checked
  // before the room. With the right key, room 40 has no place left and 41 would be a second room.
  const Case cases[] = {
      {"40", "not-the-key", "application key not accepted"},
      {"40", kAppKey, "room 40 is full"},
      {"41", kAppKey, "this server holds at most 1 rooms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Player& refused = AddPlayer(c.room, c.appKey);
    ASSERT_TRUE(PumpUntil([&] { return refused.client->disconnected(); }));
    EXPECT_NE(refused.client->closeReason().find(c.reason), std::string::npos)
        << refused.client->closeReason();
    EXPECT_TRUE(refused.engine->log().Contains(LogLevel::Error, c.reason));
  }
  // Refusing others must not cost the admitted players their connection.
  EXPECT_TRUE(AllConnected({&first, &second}));

  // A client of another protocol version, speaking the wire directly.
  std::string reason;
  for (const TransportEvent& e :
       TalkRaw({EncodeMessage(Hello{kProtocolVersion + 1, kAppKey, "40"})})) {
    // The list also holds the connect and disconnect events, which carry no message.
    if (e.kind != TransportEvent::Kind::Received) continue;
    PacketReader reader(e.bytes, Sender::Server);
    MessageType type{};
    Bytes body;
    std::string error;
    Error refusal;
    // A packet can hold several messages, so each is read in turn. If no refusal is among them,
    // `reason` stays empty and the check after the loop fails.
    while (reader.Next(type, body)) {
      if (type == MessageType::Error && DecodeBody(body, refusal, error)) {
        EXPECT_EQ(refusal.code, ErrorCode::ProtocolVersion);
        reason = refusal.reason;
      }
    }
  }
  // The text names version 2, which is kProtocolVersion + 1 while the constant is 1; raising the
  // constant means changing this text too.
  EXPECT_NE(reason.find("protocol version 2 is not spoken here"), std::string::npos) << reason;
}

TEST_F(RoomServerProcess, BadBytesDropOnlyTheirSender) {
  StartServer();
  Player& a = AddPlayer("40");
  Player& b = AddPlayer("40");
  ASSERT_TRUE(PumpUntil([&] { return AllConnected({&a, &b}); }));

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // sent after a good Hello
    const char* logged;               // in the server's log
  };
  // The Destroy message claims 9 bytes but only one follows. The last packet is 2 << 20 bytes, or
  // 2 MiB.
  std::vector<Case> cases = {
      {"an unknown message type", {0x7F, 0x00}, "sent bad bytes"},
      {"a length past the end",
       {static_cast<std::uint8_t>(MessageType::Destroy), 0x09, 0x01},
       "sent bad bytes"},
      {"a second Hello", EncodeMessage(Hello{kProtocolVersion, kAppKey, "40"}), "a second Hello"},
      {"a packet over the size limit", std::vector<std::uint8_t>(2 << 20, 0), "over the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TalkRaw fails the test unless the server closes the connection, so this line also checks
    // that the sender is dropped.
    TalkRaw({EncodeMessage(Hello{kProtocolVersion, kAppKey, "40"}), c.bytes});
    EXPECT_NE(server_.err().find(c.logged), std::string::npos) << server_.err();
  }

  // The others never noticed.
  LobbySync(a).set(7);
  ASSERT_TRUE(PumpUntil([&] { return LobbySync(b).value() == 7; }));
  EXPECT_TRUE(AllConnected({&a, &b}));
}

TEST_F(RoomServerProcess, KilledClientLeavesAsALeaveDoes) {
  StartServer();
  Player& a = AddPlayer("room1");
  Player& b = AddPlayer("room1");
  ASSERT_TRUE(PumpUntil([&] { return AllConnected({&a, &b}); }));
  // Stays while anyone is in the room, goes with the last one.
  ObjectId withRoom = IdOf(*a.client->Instantiate("Probe", {.ownedByClient = true,
                                                            .destroyWhenOwnerLeaves = false,
                                                            .destroyWhenLastClientLeaves = true}));

  // A player in a program of its own: `arena room-load` joins room1 and spawns its avatar.
  Child loadPlayer;
  // The 600 seconds are far longer than the waits here, so the load player ends by the kill and
  // not by finishing its run.
  ASSERT_TRUE(
      loadPlayer.Start({ArenaBin(), "room-load", "--server", address_, "--rooms", "1", "--clients",
                        "1", "--room-prefix", "room", "--seconds", "600", "--app-key", kAppKey}));
  // Returns the first object of that name, so the test keeps to one load player in the room at a
  // time.
  auto loadAvatar = [&](Player& p) -> GameObject* {
    for (GameObject* o : p.engine->AllObjects()) {
      if (o->name() == "LoadAvatar") return o;
    }
    return nullptr;
  };
  // A value above 3 shows that the load player has been running and updating for a while, not
  // merely that its avatar was spawned.
  ASSERT_TRUE(PumpUntil([&] {
    return loadAvatar(a) != nullptr && loadAvatar(b) != nullptr &&
           loadAvatar(a)->GetComponent<IntSync>()->value() > 3;
  })) << loadPlayer.err();
  // Kept as an id because the object itself is about to disappear from both engines.
  ObjectId avatar = IdOf(*loadAvatar(a));

  // Its program dies without a word: the server times it out, and its avatar goes.
  loadPlayer.Signal(SIGKILL);
  // Wait reports a death by signal as 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(loadPlayer.Wait(), 128 + SIGKILL);
  ASSERT_TRUE(PumpUntil([&] {
    return CopyOf(a, avatar) == nullptr && CopyOf(b, avatar) == nullptr;
  })) << server_.err();
  EXPECT_NE(server_.err().find("timed out"), std::string::npos) << server_.err();

  // Now the dying one is the last in the room: a and b leave, a second room-load player joins
  // and is killed; the object flagged for the last client goes with it.
  Child last;
  ASSERT_TRUE(
      last.Start({ArenaBin(), "room-load", "--server", address_, "--rooms", "1", "--clients", "1",
                  "--room-prefix", "room", "--seconds", "600", "--app-key", kAppKey}));
  // A different id proves that this avatar belongs to the second load player and is not a leftover
  // of the first.
  ASSERT_TRUE(PumpUntil([&] {
    GameObject* o = loadAvatar(a);
    return o != nullptr && IdOf(*o) != avatar;
  })) << last.err();
  // Both have to be out before the kill; otherwise the killed player would not be the last one in
  // the room.
  a.client->Disconnect();
  b.client->Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.client->disconnected() && b.client->disconnected(); }));
  last.Signal(SIGKILL);
  EXPECT_EQ(last.Wait(), 128 + SIGKILL);

  // Once the server has timed the last one out, a newcomer finds an empty room.
  ASSERT_TRUE(PumpUntil([&] {
    // Until the server has logged this, a newcomer would join the old room, which may still hold
    // the object.
    return server_.err().find("room room1 closed") != std::string::npos;
  })) << server_.err();
  Player& c = AddPlayer("room1");
  ASSERT_TRUE(PumpUntil([&] { return c.client->connected(); }));
  Frame();
  EXPECT_EQ(CopyOf(c, withRoom), nullptr);
}

TEST_F(RoomServerProcess, KilledServerIsSeenAsDisconnected) {
  StartServer();
  std::vector<Player*> six;
  for (int i = 0; i < 6; ++i) six.push_back(&AddPlayer("40"));
  ASSERT_TRUE(PumpUntil([&] { return AllConnected(six); }));

  // SIGKILL cannot be caught, so the server has no chance to say goodbye. The clients find out
  // through the connector's one-second timeout.
  server_.Signal(SIGKILL);
  EXPECT_EQ(server_.Wait(), 128 + SIGKILL);
  ASSERT_TRUE(PumpUntil([&] {
    for (Player* p : six) {
      if (!p->client->disconnected()) return false;
    }
    return true;
  }));
  for (Player* p : six) {
    EXPECT_NE(p->client->closeReason().find("lost the server"), std::string::npos)
        << p->client->closeReason();
    EXPECT_EQ(p->client->ping(), -1.0f);
  }
}

TEST_F(RoomServerProcess, StopsCleanlyOnSigtermAndTellsItsClients) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    // The engines of the first round belong to a server that has stopped. They go before
    // StartServer puts a new child and address in the same members.
    players_.clear();
    StartServer();
    // The two players use different rooms, so the goodbye has to reach more than one room.
    Player& a = AddPlayer("40");
    Player& b = AddPlayer("41");
    ASSERT_TRUE(PumpUntil([&] { return AllConnected({&a, &b}); }));

    server_.Signal(signal);
    int status = -1;
    ASSERT_TRUE(PumpUntil([&] {
      // Wait(0) only asks and gives -1 while the server still runs. Blocking here would stop the
      // engines, which must keep stepping to receive the goodbye. Once a status is known it is
      // kept and not asked for again.
      if (status == -1) status = server_.Wait(0);
      return status != -1 && a.client->disconnected() && b.client->disconnected();
    }));
    EXPECT_EQ(status, 0);
    // StartServer has already taken the first line of output, so this is the next one.
    EXPECT_EQ(server_.ReadLine(), "room-server stopped");
    for (Player* p : {&a, &b}) {
      EXPECT_NE(p->client->closeReason().find("server closing"), std::string::npos)
          << p->client->closeReason();
    }
    EXPECT_NE(server_.err().find(signal == SIGTERM ? "stopping on SIGTERM" : "stopping on SIGINT"),
              std::string::npos)
        << server_.err();
    EXPECT_EQ(server_.err().find("had not finished closing"), std::string::npos) << server_.err();
  }
}

TEST_F(RoomServerProcess, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The limits also apply in combination: 1000 rooms of 6 clients are each acceptable numbers but
  // make 6000 clients together. Port 70000 is past 65535, the highest a UDP port can be.
  const Case cases[] = {
      {{"--port", "0", "--log-level", "loud"}, "unknown log level"},
      {{"--port", "0", "--max-rooms", "0"}, "--max-rooms: must be more than 0"},
      {{"--port", "0", "--max-rooms", "1000", "--max-clients", "6"}, "run more server processes"},
      {{"--port", "0", "--step-ms", "-1"}, "--step-ms: must be 0 or more"},
      {{"--port", "0", "--max-rooms", "1", "--max-clients", "2000"}, "at most 1024 clients"},
      {{"--port", "0", "--max-room-bytes", "0"}, "--max-room-bytes: must be more than 0"},
      {{"--port", "0", "--max-room-bytes", "100000000"}, "--max-room-bytes 1.."},
      {{"--port", "0", "--max-objects", "100000"}, "--max-objects must be"},
      {{"--port", "0", "--idle-alone-seconds", "-1"}, "--idle-alone-seconds: must be 0 or more"},
      {{"--port", "70000"}, "70000"},
      {{"--port", "0", "--host", "no.such.host.invalid"}, "cannot resolve"},
  };
  for (const Case& c : cases) {
    Child bad;
    std::vector<std::string> args = {ArenaBin(), "room-server"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(bad.Start(args));
    int status = bad.Wait();
    EXPECT_NE(status, 0) << c.says;
    // -1 is what Wait gives for a child that has not ended, so a server that started in spite of
    // the bad option fails here instead of passing as a non-zero exit.
    EXPECT_NE(status, -1) << c.says;
    EXPECT_NE(bad.err().find(c.says), std::string::npos) << bad.err();
  }
}

// A count read from the command line is refused when it is negative or zero, before anything
// starts, with the option named; CLI11 would otherwise wrap -1 round to a huge unsigned count.
TEST(ArenaCommandLine, RefusesNegativeAndZeroCountsByName) {
  // Runs outside the fixture, so it needs its own check for the program.
  if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"room-server", "--max-rooms", "-1"}, "--max-rooms: must be more than 0, not -1"},
      {{"room-server", "--max-rooms", "0"}, "--max-rooms: must be more than 0, not 0"},
      {{"room-server", "--max-clients", "-6"}, "--max-clients: must be more than 0"},
      {{"room-server", "--peer-timeout", "0"}, "--peer-timeout: must be more than 0"},
      {{"room-server", "--pace-ms", "-1"}, "--pace-ms: must be 0 or more, not -1"},
      {{"room-server", "--port", "-1"}, "--port"},
      {{"room-load", "--rooms", "0"}, "--rooms: must be more than 0, not 0"},
      {{"room-load", "--clients", "-1"}, "--clients: must be more than 0, not -1"},
      {{"room-load", "--tick-hz", "0"}, "--tick-hz: must be more than 0"},
      {{"room-load", "--seconds", "-5"}, "--seconds: must be more than 0"},
      {{"room-load", "--threads", "-2"}, "--threads: must be 0 or more, not -2"},
      {{"room-load", "--rooms", "many"}, "--rooms: 'many' is not a number"},
  };
  for (const Case& c : cases) {
    // Reads the first three arguments of each case, so a new case needs a command, an option and a
    // value at least.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    std::vector<std::string> argv = {ArenaBin()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child child;
    ASSERT_TRUE(child.Start(argv));
    int status = child.Wait(30);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_NE(child.err().find(c.message), std::string::npos) << child.err();
    EXPECT_EQ(child.ReadLine(0.5), "");  // nothing started
  }
}

}  // namespace
}  // namespace arena::net

// The room server against clients that try to exhaust it: state limits, joins that stay
// decodable, send budgets, rooms per address, idle members and the refusal log.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/link/LoopbackHub.h"
#include "net/server/RoomServer.h"
#include "net/testing/RawRoomClient.h"
#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;
using testing::RawClient;

// A property stream of one length-delimited property `id` holding `n` bytes.
Packet Text(std::uint32_t id, std::size_t n, std::uint8_t fill = 'x') {
  Packet p;
  auto varint = [&p](std::size_t v) {
    while (v >= 0x80) {
      p.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    p.push_back(static_cast<std::uint8_t>(v));
  };
  varint(id * 8 + 4);
  varint(n);
  p.insert(p.end(), n, fill);
  return p;
}

Spawn SpawnWith(ClientId creator, std::uint32_t serial, const Packet& model) {
  return testing::ProbeSpawn(creator, serial, creator, model);
}

class RoomLimitsTest : public ::testing::Test {
 protected:
  RoomLimitsTest() : hub("limits-test") { listener = hub.Listen(); }

  void Start(RoomServerOptions options) {
    options.appKeys = {"key"};
    server = std::make_unique<RoomServer>(*listener, log, options);
  }
  RawClient& Connect(const std::string& address = "10.0.0.1") {
    clients.push_back(std::make_unique<RawClient>(hub, now, address));
    return *clients.back();
  }
  RawClient& Join(const std::string& room = "r", const std::string& address = "10.0.0.1") {
    RawClient& c = Connect(address);
    c.Send(Hello{kProtocolVersion, "key", room});
    Step();
    Step();
    return c;
  }
  ClientId IdOf(const RawClient& c) { return c.All<Joined>().at(0).clientId; }
  void Step(double dt = 0.01) {
    now += dt;
    server->Step(now);
    for (auto& c : clients) c->Step(now);
  }
  std::size_t LogLines(const std::string& needle) const {
    std::size_t n = 0;
    for (const LogEntry& e : log.entries()) n += e.message.find(needle) != std::string::npos;
    return n;
  }
  static std::size_t DeltasIn(const std::vector<RemoteDeltas>& relays) {
    std::size_t n = 0;
    for (const RemoteDeltas& r : relays) n += r.deltas.size();
    return n;
  }

  LoopbackHub hub;
  Log log;
  std::unique_ptr<LoopbackTransport> listener;
  std::unique_ptr<RoomServer> server;
  std::vector<std::unique_ptr<RawClient>> clients;
  double now = 0;
};

// Each limit refuses what would pass it, says which in the log, and leaves the state (and what
// the others are sent) as it was; what a client owns, even taken over, counts against it.
TEST_F(RoomLimitsTest, StatePastALimitIsRefusedWithItsReason) {
  RoomServerOptions options;
  options.limits = {.objects = 6, .objectBytes = 4000, .clientBytes = 5000, .roomBytes = 7000};
  options.clientBytesPerSecond = 0;
  Start(options);
  RawClient& a = Join();
  RawClient& b = Join();
  const ClientId ia = IdOf(a);
  const ClientId ib = IdOf(b);
  const Packet big = Text(1, 3000);
  const Packet half = Text(2, 1500);

  a.Send(SpawnWith(ia, 1, big));
  Step();
  ASSERT_EQ(b.All<Spawn>().size(), 1u);
  const ServerRoom& room = *server->FindRoom("r");
  const std::size_t afterOne = room.stateBytes();

  // Per object: a second property would take the object over 4000.
  a.Send(ModelDeltas{7, {{SpawnedObjectId(ia, 1), 0, half}}});
  Step();
  ASSERT_EQ(a.All<Echo>().size(), 1u);
  EXPECT_TRUE(a.All<Echo>()[0].deltas.empty()) << "the echo lists only what was taken";
  EXPECT_TRUE(b.All<RemoteDeltas>().empty());
  EXPECT_EQ(room.stateBytes(), afterOne);
  EXPECT_EQ(LogLines("(per object)"), 1u);

  // Per client: a second 3000-byte object is more than a's 5000.
  a.Send(SpawnWith(ia, 2, big));
  Step();
  EXPECT_EQ(b.All<Spawn>().size(), 1u);
  EXPECT_EQ(LogLines("state limit per client"), 1u);

  // b has a budget of its own, until the room's 7000 run out.
  b.Send(SpawnWith(ib, 1, big));
  Step();
  EXPECT_EQ(a.All<Spawn>().size(), 1u);
  b.Send(SpawnWith(ib, 2, Text(1, 1000)));
  Step();
  EXPECT_EQ(a.All<Spawn>().size(), 1u);
  EXPECT_EQ(LogLines("state limit per room"), 1u);
  b.Send(Destroy{SpawnedObjectId(ib, 1)});
  Step();
  EXPECT_EQ(room.stateBytes(), afterOne);

  // a's object, freed by a's leaving and taken by b, is b's to pay for.
  a.Send(Leave{});
  Step();
  RawClient& c = Join();
  const ClientId ic = IdOf(c);
  c.Send(RequestOwnership{SpawnedObjectId(ia, 1), 0});
  Step();
  ASSERT_EQ(room.FindObject(SpawnedObjectId(ia, 1))->owner, ic);
  c.Send(SpawnWith(ic, 1, Text(1, 1800)));
  Step();
  EXPECT_EQ(LogLines("state limit per client"), 2u);
  EXPECT_EQ(b.All<Spawn>().size(), 1u) << "c's spawn was refused";

  // Scene objects count towards the room's objects: 6 at most, 1 held by a spawn.
  std::vector<Delta> scene;
  const Packet small = Text(1, 4);
  for (std::uint32_t i = 1; i <= 6; ++i) scene.push_back({GivenSceneObjectId(i), 0, small});
  c.Send(ModelDeltas{8, scene});
  Step();
  EXPECT_EQ(room.objectCount(), 6u);
  EXPECT_EQ(c.All<Echo>().back().deltas.size(), 5u);
  EXPECT_EQ(LogLines("limit of objects"), 1u);

  // Destroying gives the bytes back; nothing is left over.
  c.Send(Destroy{SpawnedObjectId(ia, 1)});
  Step();
  EXPECT_EQ(room.objectCount(), 5u);
  std::size_t sceneBytes = room.stateBytes();
  c.Send(ModelDeltas{9, {{GivenSceneObjectId(7), 0, small}}});
  Step();
  EXPECT_EQ(room.objectCount(), 6u);
  EXPECT_EQ(room.stateBytes() - sceneBytes, sceneBytes / 5);
}

// A model may not outgrow what a join may list, whatever the budgets; and a room filled to its
// limits by several clients, who then leave, still reaches a joiner whole, in parts.
TEST_F(RoomLimitsTest, EveryRoomStaysJoinable) {
  RoomServerOptions options;
  options.clientBytesPerSecond = 0;
  options.emptyRoomLifetime = 60;
  options.limits.objectBytes = 1 << 20;
  options.limits.clientBytes = 1 << 20;
  Start(options);
  RawClient& a = Join();
  const Packet forty = Text(1, 40 << 10);
  const Packet fortyMore = Text(2, 40 << 10);
  a.Send(ModelDeltas{1, {{GivenSceneObjectId(1), 0, forty}}});
  a.Send(ModelDeltas{2, {{GivenSceneObjectId(1), 0, fortyMore}}});
  Step();
  EXPECT_EQ(LogLines("(per model)"), 1u);

  RoomServerOptions fill;
  std::vector<RawClient*> attackers;
  for (int i = 0; i < 5; ++i) attackers.push_back(&Join());
  const Packet chunk = Text(1, 900);
  std::uint32_t next = 100;
  for (int round = 0; round < 40; ++round) {
    for (RawClient* x : attackers) {
      std::vector<Delta> deltas;
      for (int k = 0; k < 8; ++k) deltas.push_back({GivenSceneObjectId(next++), 0, chunk});
      x->Send(ModelDeltas{static_cast<std::uint32_t>(round + 1), deltas});
    }
    Step();
  }
  const ServerRoom& room = *server->FindRoom("r");
  EXPECT_GT(room.stateBytes(), fill.limits.roomBytes - 4096);
  EXPECT_LE(room.stateBytes(), fill.limits.roomBytes);
  a.Send(Leave{});
  for (RawClient* x : attackers) x->Send(Leave{});
  Step();

  RawClient& joiner = Join();
  for (int i = 0; i < 500 && joiner.All<Joined>().empty(); ++i) Step();
  ASSERT_EQ(joiner.All<Joined>().size(), 1u);
  std::vector<JoinedPart> parts = joiner.All<JoinedPart>();
  EXPECT_GE(parts.size(), 4u);
  std::size_t objects = joiner.All<Joined>()[0].objects.size();
  for (const JoinedPart& p : parts) objects += p.objects.size();
  EXPECT_EQ(objects, room.objectCount());
  for (const auto& [channel, bytes] : joiner.packets) {
    PacketReader reader(bytes, Sender::Server);
    MessageType type{};
    Bytes body;
    while (reader.Next(type, body)) EXPECT_LE(body.size(), 160u << 10);
    EXPECT_FALSE(reader.failed()) << reader.error();
  }
}

// What a room client makes of a join in parts: every object of the room.
TEST(RoomJoinInParts, ARoomClientSeesTheWholeState) {
  RoomServerOptions options;
  options.clientBytesPerSecond = 0;
  testing::RoomTestWorld world(options);
  RawClient spawner(world.hub(), world.now());
  spawner.Send(Hello{kProtocolVersion, world.appKey, "40"});
  world.PumpUntil([&] {
    spawner.Step(world.now());
    return !spawner.All<Joined>().empty();
  });
  const ClientId id = spawner.All<Joined>().at(0).clientId;
  // About 200 KB in all, past what one part carries.
  const Packet model = Text(5, 2000);
  for (std::uint32_t i = 1; i <= 100; ++i) spawner.Send(SpawnWith(id, i, model));
  ASSERT_TRUE(world.PumpUntil([&] {
    spawner.Step(world.now());
    const ServerRoom* room = world.server().FindRoom("40");
    return room != nullptr && room->objectCount() == 100;
  }));
  testing::Player& joiner = world.Join();
  world.Pump(0.1);
  for (std::uint32_t i = 1; i <= 100; ++i) {
    EXPECT_NE(testing::CopyOf(joiner, SpawnedObjectId(id, i)), nullptr) << i;
  }
}

// One client sending far past its budget is dropped; the members it floods stay, and what they
// were sent of it stays within its burst.
TEST_F(RoomLimitsTest, AFlooderIsDroppedNotTheMembersItFloods) {
  RoomServerOptions options;
  options.clientBytesPerSecond = 20000;
  Start(options);
  RawClient& honest = Join();
  RawClient& other = Join();
  RawClient& flooder = Join();
  const Packet chunk = Text(1, 5000);
  const Packet tick = Text(1, 40);
  for (int i = 0; i < 300; ++i) {
    if (!flooder.closed) {
      flooder.Send(
          ModelDeltas{static_cast<std::uint32_t>(i + 1), {{GivenSceneObjectId(1), 0, chunk}}});
    }
    honest.Send(ModelDeltas{static_cast<std::uint32_t>(i + 1), {{GivenSceneObjectId(2), 0, tick}}});
    Step();
  }
  ASSERT_TRUE(flooder.closed);
  ASSERT_FALSE(flooder.All<Error>().empty());
  EXPECT_EQ(flooder.All<Error>().back().code, ErrorCode::OverLimit);
  EXPECT_NE(flooder.All<Error>().back().reason.find("budget of 20000 bytes a second"),
            std::string::npos);
  EXPECT_FALSE(honest.closed);
  EXPECT_FALSE(other.closed);
  std::size_t flooded = 0;
  for (const RemoteDeltas& r : other.All<RemoteDeltas>()) {
    if (r.sender == IdOf(flooder)) flooded += r.deltas.size() * chunk.size();
  }
  EXPECT_LE(flooded, 2 * 20000u);
  EXPECT_EQ(other.All<RemoteDeltas>().size() - flooded / chunk.size(), 300u);
}

// A new client's send budget starts at a small share and fills to a second's worth, so a burst
// right after joining is dropped while the same burst from a client of a second ago is taken.
TEST_F(RoomLimitsTest, ANewClientsBudgetStartsSmallAndFillsInASecond) {
  RoomServerOptions options;
  options.clientBytesPerSecond = 20000;
  options.clientStartSeconds = 0.125;
  Start(options);
  struct Case {
    int stepsFirst;  // of 10 ms each, after joining
    std::size_t bytes;
    bool dropped;
  };
  const Case cases[] = {
      {0, 2000, false},  // within a new client's 2500 bytes
      {0, 5000, true},   // a second's worth is not there yet
      {100, 19000, false},
      {100, 21000, true},  // never more than a second's worth at once
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(::testing::Message() << k.bytes << " bytes after " << k.stepsFirst << " steps");
    RawClient& watcher = Join("budget" + std::to_string(i));
    RawClient& c = Join("budget" + std::to_string(i));
    for (int s = 0; s < k.stepsFirst; ++s) Step();
    c.Send(ModelDeltas{1, {{GivenSceneObjectId(1), 0, Text(1, k.bytes)}}});
    for (int s = 0; s < 5; ++s) Step();
    EXPECT_EQ(c.closed, k.dropped);
    EXPECT_FALSE(watcher.closed);
    EXPECT_EQ(DeltasIn(watcher.All<RemoteDeltas>()), k.dropped ? 0u : 1u);
    if (k.dropped) {
      ASSERT_FALSE(c.All<Error>().empty());
      EXPECT_EQ(c.All<Error>().back().code, ErrorCode::OverLimit);
    }
  }
}

// Rooms count against the address whose connection opened them, while they are open; an idle
// member alone in its room is dropped, one with company or with something to say is not.
TEST_F(RoomLimitsTest, RoomsPerAddressAndIdleMembers) {
  RoomServerOptions options;
  options.roomsPerAddress = 2;
  options.idleAloneSeconds = 5;
  Start(options);
  RawClient& a = Join("a", "10.0.0.1");
  RawClient& b = Join("b", "10.0.0.1");
  RawClient& c = Join("c", "10.0.0.1");
  ASSERT_EQ(c.All<Error>().size(), 1u);
  EXPECT_EQ(c.All<Error>()[0].code, ErrorCode::OverLimit);
  EXPECT_NE(c.All<Error>()[0].reason.find("opened 2 rooms"), std::string::npos);
  RawClient& elsewhere = Join("c", "10.0.0.2");
  RawClient& sameRoom = Join("a", "10.0.0.1");
  EXPECT_EQ(elsewhere.All<Joined>().size(), 1u);
  EXPECT_EQ(sameRoom.All<Joined>().size(), 1u);

  // Room b: alone, only pinging. Room c: alone, but moving a model now and then. Room a: two.
  const Packet tick = Text(1, 4);
  for (int i = 0; i < 70; ++i) {
    b.Send(Ping{static_cast<std::uint32_t>(i)});
    if (i % 20 == 0) elsewhere.Send(ModelDeltas{1, {{GivenSceneObjectId(1), 0, tick}}});
    Step(0.1);
  }
  EXPECT_TRUE(b.closed);
  ASSERT_FALSE(b.All<Error>().empty());
  EXPECT_EQ(b.All<Error>().back().code, ErrorCode::Idle);
  EXPECT_FALSE(elsewhere.closed);
  EXPECT_FALSE(a.closed);
  EXPECT_FALSE(sameRoom.closed);

  // Room b is gone, so 10.0.0.1 may open one more.
  RawClient& again = Join("d", "10.0.0.1");
  EXPECT_EQ(again.All<Joined>().size(), 1u);
}

// A client's refusals cost a few log lines and one that counts the rest, however many it sends.
TEST_F(RoomLimitsTest, RefusalsAreLoggedAFewLinesPerClient) {
  Start({});
  RawClient& a = Join();
  RawClient& b = Join();
  const Packet tick = Text(1, 4);
  a.Send(ModelDeltas{1, {{GivenSceneObjectId(1), 0, tick}}});
  Step();
  for (int i = 0; i < 100; ++i) {
    Packet p;
    for (int k = 0; k < 10; ++k) AppendMessage(p, Destroy{GivenSceneObjectId(1)});
    a.SendBytes(p);
    if (i < 2) b.Send(Destroy{GivenSceneObjectId(1)});
    Step();
  }
  EXPECT_EQ(LogLines("refused client " + std::to_string(IdOf(a))), 5u);
  EXPECT_EQ(LogLines("refused client " + std::to_string(IdOf(b))), 2u);
  Step(10);
  EXPECT_EQ(LogLines("995 more refusals"), 1u);
  EXPECT_FALSE(a.closed);
}

}  // namespace
}  // namespace arena::net

/*
 * Runs the connection manager inside a simulated world with a loopback hub, where time moves only
 * when a test pumps or steps it. The fixture registers the scenes and avatar and wires a manager
 * onto the "Network" object; a test sets prefs, servers and day, calls Start, then advances time
 * and inspects labels, preferences and the active scene. Delays such as the 12 s watchdog are thus
 * passed by pumping just beyond them.
 */
#include "room/RoomConnectionManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/Camera.h"
#include "engine/ParentConstraint.h"
#include "room/RoomTestRig.h"

namespace arena {
namespace {

using room_testing::AvatarRoom;
using room_testing::Player;

// Players whose "SampleScene" has a room connection manager on the room client's object, with
// its labels, indicator and camera, and scenes "Train" and "Lag" to leave to.
class RoomConnectionTest : public ::testing::Test {
 protected:
  // The lambdas read prefs, servers and day when they run, not here, so a test must set these
  // before it calls Start.
  RoomConnectionTest() {
    room.world.contentExtras = [this](Engine& e) {
      e.RegisterTemplate("TestAvatar", room_testing::BuildTestAvatar);
      e.RegisterScene("Train", [](Engine&) {});
      e.RegisterScene("Lag", [](Engine&) {});
      e.SetLocalUtcOffset(std::chrono::minutes(0));
      // Midnight in December with a zero offset, so the local day of the month equals `day`, and
      // all values up to 31 are valid.
      e.SetUtcNow(std::chrono::sys_days(std::chrono::year(2026) / 12 / day));
      for (auto& [key, value] : prefs) e.prefs().SetInt(key, value);
    };
    // Copied before the hook is replaced, because the new hook runs it first; calling
    // room.world.sceneExtras from inside would call itself without end.
    auto floor = room.world.sceneExtras;
    room.world.sceneExtras = [this, floor](Engine& e) {
      floor(e);
      GameObject& camera = e.CreateObject("Main Camera");
      camera.SetTag("MainCamera");
      camera.AddComponent<Camera>();
      camera.AddComponent<ParentConstraint>();
      GameObject& avatarTemplate = e.CreateObject("TestAvatar");
      // The manager takes only the name from this object. The avatar itself is built by the
      // template registered under the same name.
      avatarTemplate.SetActive(false);
      auto& m = e.Find("Network")->AddComponent<RoomConnectionManager>();
      m.sceneCamera = camera;
      m.avatarTemplate = avatarTemplate;
      m.Server = servers;
      // An aliasing pointer with an empty owner: it points at the hub but never deletes it, as the
      // rig owns the hub. It still tests true, which the manager needs before it passes the
      // connector on.
      m.connector =
          std::shared_ptr<net::TransportConnector>(std::shared_ptr<void>(), &room.world.hub());
      m.pingIndicator = e.CreateObject("Ping").AddComponent<Animator>();
      // Created inactive, so the join has something to switch on. The tests take a Find that
      // returns null to mean an inactive object, so these four are fetched by position below.
      for (const char* name : {"playercount", "uicount", "shownA", "shownB"}) {
        e.CreateObject(name).SetActive(false);
      }
      // Counts back from the newest object, so nothing may be created between the loop and these
      // four lines.
      m.playercount = e.AllObjects()[e.AllObjects().size() - 4];
      m.uicount = e.AllObjects()[e.AllObjects().size() - 3];
      m.shownOnConnectA = e.AllObjects()[e.AllObjects().size() - 2];
      m.shownOnConnectB = e.AllObjects()[e.AllObjects().size() - 1];
      m.hiddenOnConnect = e.CreateObject("connecting");
      m.pingText = e.CreateObject("PingText").AddComponent<TextLabel>();
      m.roomText = e.CreateObject("RoomText").AddComponent<TextLabel>();
      m.elapsedText = e.CreateObject("ElapsedText").AddComponent<TextLabel>();
    };
    // With a single entry each day picks it, so tests that do not care about the choice can leave
    // `day` alone.
    servers = {{"local", room.world.appKey, room.world.hub().address()}};
  }

  // May be called again within one test; engine(), manager() and Label then refer to the newest
  // player.
  Player& Start() {
    player = &room.world.AddPlayer();
    return *player;
  }
  Engine& engine() { return *player->engine; }
  // Looked up on each call, because a scene load builds a new manager and a kept reference would
  // be left dangling.
  RoomConnectionManager& manager() {
    return *engine().Find("Network")->GetComponent<RoomConnectionManager>();
  }
  std::string Label(const char* name) {
    return engine().Find(name)->GetComponent<TextLabel>()->text;
  }

  AvatarRoom room;
  std::vector<net::AppSettings> servers;
  std::map<std::string, int> prefs;
  int day = 24;
  Player* player = nullptr;
};

TEST_F(RoomConnectionTest, JoinSpawnsTheOwnedAvatarShowsTheRoomAndPointsTheCamera) {
  prefs = {{"Room", 4}, {"Server", 0}};
  Start();
  room.world.Step();
  EXPECT_EQ(Label("PingText"), "0 ms");  // no room yet: a ping of -1 shows as 0
  ASSERT_TRUE(room.world.PumpUntil([&] { return bool(manager().localAvatar); }));
  // Room 4 with no failed attempt stored: "4" followed by "0".
  EXPECT_EQ(player->client->room()->name(), "40");
  GameObject& avatar = manager().localAvatar->gameObject();
  auto* view = avatar.GetComponent<net::RealtimeView>();
  EXPECT_TRUE(view->isOwnedLocally());
  EXPECT_TRUE(view->preventOwnershipTakeover());
  // Find returns a switched-on object, and null for "connecting", which the join switches off.
  for (const char* shown : {"playercount", "uicount", "shownA", "shownB"}) {
    EXPECT_NE(engine().Find(shown), nullptr) << shown;
  }
  EXPECT_EQ(engine().Find("connecting"), nullptr);
  auto* constraint = engine().Find("Main Camera")->GetComponent<ParentConstraint>();
  ASSERT_EQ(constraint->sourceCount(), 1);
  const ParentConstraintSource& source = constraint->GetSource(0);
  // The camera follows the avatar's own cameraTarget, at full weight and with the manager's fixed
  // offsets.
  EXPECT_EQ(source.source.get(), manager().localAvatar->cameraTarget.get());
  EXPECT_EQ(source.weight, 1);
  EXPECT_EQ(source.translationOffset, (Vector3{0, 5.5f, -29.2f}));
  EXPECT_EQ(source.rotationOffset, (Vector3{15, 0, 0}));
  room.world.Step();
  EXPECT_EQ(Label("RoomText"), "Room 4");
}

TEST_F(RoomConnectionTest, TheCornerLabelsFollowTheirValuesWhateverTheyWereLeftShowing) {
  prefs = {{"Room", 4}, {"Server", 0}};
  Start();
  ASSERT_TRUE(room.world.PumpUntil([&] { return bool(manager().localAvatar); }));
  struct Case {
    int room;
    const char* roomLeft;  // what someone else wrote on the labels since the last frame
    const char* pingLeft;
  };
  // The leftovers are near misses for the comparison in ShowNumber: right length with a wrong
  // prefix ("Ruom -7"), one character too many ("Room -7x"), a wrong suffix ("0 mS"), or already
  // correct. The last row holds the smallest int, written as a subtraction because 2147483648 does
  // not fit an int.
  const Case cases[] = {
      {4, "Room 4", "0 ms"},     {4, "Room 44", "ms"},    {123, "Room 12", " ms"},
      {-7, "Room -7x", "-0 ms"}, {-7, "Room -", "0 ms "}, {-7, "xRoom -7", ""},
      {5, "Room 4", "1 ms"},     {-7, "Room -8", "0 mS"}, {-7, "Ruom -7", "0ms "},
      {0, "Room 0 ms", "10 ms"}, {2147483647, "", "0 s"}, {-2147483647 - 1, "Room", "ms 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    engine().prefs().SetInt("Room", c.room);
    engine().Find("RoomText")->GetComponent<TextLabel>()->text = c.roomLeft;
    engine().Find("PingText")->GetComponent<TextLabel>()->text = c.pingLeft;
    room.world.Step();
    EXPECT_EQ(Label("RoomText"), "Room " + std::to_string(c.room));
    // The expected value is worked out from the client's live ping, since the ping may change
    // while the cases run.
    int q = static_cast<int>(player->client->ping() * 0.25f);
    EXPECT_EQ(Label("PingText"), std::to_string(q) + " ms");
  }
}

TEST_F(RoomConnectionTest, AJoinAfterAFailedAttemptUsesTheNextNameAndSuccessClearsTheCount) {
  // A stored count of 1 stands for one failed attempt, so room 7 is joined as "71".
  prefs = {{"Room", 7}, {"SGM", 1}, {"skibidinew", 5}};
  Start();
  ASSERT_TRUE(room.world.PumpUntil([&] { return player->client->connected(); }));
  EXPECT_EQ(player->client->room()->name(), "71");
  // Goes just past the watchdog at 12 s, which finds the connection and clears the count without
  // reloading. Ticks at 0, 1 and so on up to 12 s make 13, hence 5 + 13 = 18.
  room.world.Pump(12.1);
  EXPECT_EQ(engine().prefs().GetInt("SGM"), 0);
  EXPECT_EQ(engine().activeSceneName(), "SampleScene");
  EXPECT_EQ(engine().frameCount() > 0, true);
  // The counter went on from 5 and is written again on the next tick.
  EXPECT_EQ(manager().elapsedSeconds, 5 + 13);
  room.world.Pump(1);
  // The watchdog reset the preference to 0, but the member kept its 18, so the next tick writes
  // 19.
  EXPECT_EQ(engine().prefs().GetInt("skibidinew"), 19);
}

TEST_F(RoomConnectionTest, AServerThatNeverAnswersIsRetriedTwiceThenThePlayerTrains) {
  struct Case {
    int room;
    std::vector<std::string> names;
  };
  // Room 0 shows that the name is joined as text: "00", not "0".
  const Case cases[] = {{4, {"40", "41", "42"}}, {0, {"00", "01", "02"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    servers = {{"dead", room.world.appKey, "loopback:nowhere"}};
    prefs = {{"Room", c.room}};
    Start();
    // Each round lasts 1 + 11.05 = 12.05 s, just past the watchdog, so the next one begins in the
    // reloaded scene. The first second is long enough for the connect at 0.3 s to fail and be
    // logged.
    for (int attempt = 0; attempt < 3; ++attempt) {
      room.world.Pump(1);
      EXPECT_TRUE(engine().log().Contains(LogLevel::Error, "connect to room " + c.names[attempt]))
          << c.names[attempt];
      // The count still names the current attempt, because only the watchdog raises it.
      EXPECT_EQ(engine().prefs().GetInt("SGM"), attempt);
      EXPECT_EQ(engine().activeSceneName(), "SampleScene");  // no avatar yet: no "Lag"
      room.world.Pump(11.05);
    }
    // Giving up clears both counters, so a later visit to the room starts again from attempt 0.
    EXPECT_EQ(engine().activeSceneName(), "Train");
    EXPECT_EQ(engine().prefs().GetInt("kntl"), 1);
    EXPECT_EQ(engine().prefs().GetInt("SGM"), 0);
    EXPECT_EQ(engine().prefs().GetInt("skibidinew"), 0);
  }
}

TEST_F(RoomConnectionTest, TheSettingsRowAndTheDayPickTheServerEntry) {
  struct Case {
    int entries, day, row, rows, chosen;
  };
  // Row counts round up by sixteens: 16 entries give 1 row, 17 give 2 and 40 give 3. A lone entry
  // answers for day 31, and day 20 with 16 entries wraps to 20 - 16 = 4.
  const Case cases[] = {
      {40, 5, 2, 3, 29},  // (64 + 5) mod 40
      {1, 31, 0, 1, 0},
      {17, 1, 1, 2, 16},  // (32 + 1) mod 17
      {16, 20, 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    servers.clear();
    for (int i = 0; i < c.entries; ++i) {
      servers.push_back({"s" + std::to_string(i), room.world.appKey, room.world.hub().address()});
    }
    day = c.day;
    prefs = {{"Room", 3}, {"Server", c.row}};
    Start();
    EXPECT_EQ(manager().groupAppSettings.size(), static_cast<std::size_t>(c.rows));
    // Rows are 32 long even when the list is shorter, which is what lets day 31 index a row built
    // from one entry.
    for (const auto& row : manager().groupAppSettings) EXPECT_EQ(row.size(), 32u);
    ASSERT_NE(manager().ChosenSettings(), nullptr);
    EXPECT_EQ(manager().ChosenSettings()->name, "s" + std::to_string(c.chosen));
    // The client must hold the same entry as the manager, as it is the client that connects.
    EXPECT_EQ(player->client->appSettings().name, "s" + std::to_string(c.chosen));
    EXPECT_TRUE(
        engine().log().Contains(LogLevel::Debug, "serverIndexs" + std::to_string(c.chosen)));
  }
}

TEST_F(RoomConnectionTest, ARowOutsideTheTableIsReportedAndNothingConnects) {
  // With 40 entries the rows are 0 to 2, so 3 is the first past the end, and -1 checks the lower
  // side.
  for (int row : {3, -1}) {
    SCOPED_TRACE(row);
    servers.assign(40, {"s", room.world.appKey, room.world.hub().address()});
    prefs = {{"Room", 3}, {"Server", row}};
    Start();
    EXPECT_EQ(manager().ChosenSettings(), nullptr);
    EXPECT_TRUE(engine().log().Contains(LogLevel::Error, "is not in the table of 3 rows"));
    // Stops short of the 12 s watchdog: the client is still idle because no Connect was scheduled.
    // The next 0.2 s crosses the mark.
    room.world.Pump(11.9);
    EXPECT_EQ(player->client->state(), net::RoomClient::State::Idle);
    room.world.Pump(0.2);
    EXPECT_EQ(engine().prefs().GetInt("SGM"), 1);  // the watchdog's retry, as for a dead server
  }
}

TEST_F(RoomConnectionTest, PingRulesSetTheLagMultiplierTheIndicatorAndTheLeave) {
  Start();
  ASSERT_TRUE(room.world.PumpUntil([&] { return bool(manager().localAvatar); }));
  // What a ping does to a leave: calls it off, lets it be, or makes sure one is pending.
  enum Leave { Cancelled, Unchanged, Scheduled };
  struct Case {
    float q;
    float multiplier;
    const char* indicator;
    Leave leave;
  };
  // The values sit on both sides of the band edges. At 70.5 the multiplier already drops while the
  // indicator stays green and the leave is cancelled; at 100.5 the value 30 / q replaces 40 / q.
  const Case cases[] = {
      {70, 1, "GreenPink", Cancelled},
      {70.5f, 40 / 70.5f, "GreenPink", Cancelled},
      {80, 0.5f, "YellowPing", Unchanged},
      {100, 0.4f, "YellowPing", Unchanged},
      {100.5f, 30 / 100.5f, "RedPing", Scheduled},
      {250, 30 / 250.0f, "RedPing", Scheduled},
  };
  Animator& indicator = *engine().Find("Ping")->GetComponent<Animator>();
  for (bool pendingBefore : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.q << (pendingBefore ? " with a leave pending" : ""));
      RoomConnectionManager& m = manager();
      // Sets the starting state: 150 schedules a leave, 10 cancels it. No time is pumped between
      // the calls, so neither OnFrame nor the 8 s timer interferes with the result.
      m.UpdatePing(pendingBefore ? 150 : 10);
      m.UpdatePing(c.q);
      EXPECT_FLOAT_EQ(m.localAvatar->LagMultiplier, c.multiplier);
      EXPECT_EQ(indicator.currentState(), c.indicator);
      bool pending = m.IsInvoking(&RoomConnectionManager::Disconnectd);
      // In the middle band the outcome depends on what was pending before, which is why each case
      // runs twice.
      bool want = c.leave == Scheduled || (c.leave == Unchanged && pendingBefore);
      EXPECT_EQ(pending, want);
      // The flag and the timer must agree; a flag left set without a timer would keep a later high
      // ping from scheduling a leave.
      EXPECT_EQ(m.leavePending, want);
    }
  }
}

TEST_F(RoomConnectionTest, AHighPingLeavesToLagEightSecondsLater) {
  // Only the player's packets are held up: a round trip of 600 ms shows as 150.
  room.world.hub().SetClientConditions({.latency = 0.6});
  Start();
  ASSERT_TRUE(room.world.PumpUntil([&] { return bool(manager().leavePending); }, 6));
  EXPECT_EQ(Label("PingText"), "150 ms");
  double scheduledAt = room.world.now();
  // The limit of 9 s leaves room for the 8 s delay, and the tolerance below allows for time
  // advancing in whole steps.
  ASSERT_TRUE(room.world.PumpUntil([&] { return engine().activeSceneName() == "Lag"; }, 9));
  EXPECT_NEAR(room.world.now() - scheduledAt, 8, 0.1);
}

// Two steps are far shorter than the 8 s leave delay, so it is the connection check in OnFrame
// that loads "Lag" here, not the ping timer.
TEST_F(RoomConnectionTest, ALostConnectionLeavesToLagOnceTheAvatarExists) {
  Start();
  ASSERT_TRUE(room.world.PumpUntil([&] { return bool(manager().localAvatar); }));
  player->client->Disconnect();
  room.world.Step();
  room.world.Step();
  EXPECT_EQ(engine().activeSceneName(), "Lag");
}

TEST_F(RoomConnectionTest, TheElapsedLabelCountsSecondsWithTwoDigits) {
  Start();
  std::vector<std::string> shown;
  // Eleven seconds stay below the 12 s watchdog, which would set the stored count back to 0.
  for (int i = 0; i < 11; ++i) {
    room.world.Pump(1);
    shown.push_back(Label("ElapsedText"));
  }
  // The first tick comes at once and shows 1; the second is not yet due when the first pump ends,
  // so entry i reads i + 1 and the padding ends at index 9.
  EXPECT_EQ(shown.front(), "01");
  EXPECT_EQ(shown[8], "09");
  EXPECT_EQ(shown[9], "10");
  EXPECT_EQ(engine().prefs().GetInt("skibidinew"), 11);
}

}  // namespace
}  // namespace arena

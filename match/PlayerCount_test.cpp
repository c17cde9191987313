/*
 * Steps a lobby through simulated time and checks its labels, score limit, countdown and scene
 * changes. The fixture builds the scene from startCountdown and codes, so a test sets those first,
 * then runs frames and reads the lobby and clock through raw pointers that the scene builder
 * refreshes. The last test instead puts networked players in one room, where the countdown is a
 * synced property and one peer's progress shows on the other.
 */
#include "match/PlayerCount.h"

#include <gtest/gtest.h>

#include "engine/ParticleEffect.h"
#include "engine/PrefStore.h"
#include "match/MatchTesting.h"

namespace arena {
namespace {

using match_testing::MatchWorld;
using net::testing::Player;

// The lobby of "SampleScene" in one engine, with members that need no room.
class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Full and Train are empty destinations: a test recognises the switch by the active scene's
    // name.
    engine.RegisterScene("Full", [](Engine&) {});
    engine.RegisterScene("Train", [](Engine&) {});
    // Runs when the scene is built, not when it is registered, so it reads the values of codes and
    // startCountdown at that moment. It also replaces clock and lobby, which point into the scene
    // built last.
    engine.RegisterScene("SampleScene", [this](Engine& e) {
      GameObject& clockObject = e.CreateObject("Clock");
      clock = &clockObject.AddComponent<MatchClock>();
      GameObject& o = e.CreateObject("PlayerCount");
      lobby = &o.AddComponent<PlayerCount>();
      lobby->countdown = startCountdown;
      lobby->matchClock = clock;
      lobby->roomBoard = &o.AddComponent<LeaderboardShowcase>();
      // A local address, so the lobbies of this fixture contact no outside service.
      lobby->roomBoard->leaderboardBaseUrl = "http://127.0.0.1:9/";
      lobby->scoreLimitLabel = &e.CreateObject("Limit").AddComponent<TextLabel>();
      lobby->scoreLimitLabel->text = "Score f or f";
      lobby->countdownLabel = &e.CreateObject("Countdown").AddComponent<TextLabel>();
      lobby->redCountLabel = &e.CreateObject("RedCount").AddComponent<TextLabel>();
      lobby->bluePlayersLabel = &e.CreateObject("BluePlayers").AddComponent<TextLabel>();
      lobby->shortMatchMarker = &e.CreateObject("Short");
      lobby->objective = &e.CreateObject("Objective").AddComponent<ObjectiveProgress>();
      lobby->redParticles = &e.CreateObject("RedFx").AddComponent<ParticleEffect>();
      for (const char* code : codes) {
        GameObject& a = e.CreateObject("avatar");
        a.SetTag("Player");
        a.AddComponent<TeamMember>().teamCode = code;
      }
    });
    engine.LoadScene("SampleScene");
  }
  // Advances in 0.02 s frames. Adding 0.5 before the cast rounds to the nearest frame, so 0.4 s
  // gives 20 frames.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50 + 0.5); ++i) engine.Frame(0.02f);
  }

  Engine engine;
  std::int32_t startCountdown = 45;
  // One avatar is created per code at the next scene build; later changes do not reach a lobby
  // that already exists.
  std::vector<const char*> codes;
  MatchClock* clock = nullptr;
  PlayerCount* lobby = nullptr;
};

TEST_F(LobbyTest, ScoreLimitFollowsTheTeamsWithItsLabelMarkup) {
  // Set after SetUp has called LoadScene and still in time, because the scene is built during the
  // first frame of Run.
  codes = {"xkdrkb", "xkdrkb", "xkdrkr"};
  Run(0.1);
  // The label shows the limit plus one: a limit of 1 reads 2 here, and 6 reads 7 below.
  EXPECT_EQ(clock->scoreLimit, 1);
  EXPECT_EQ(lobby->scoreLimitLabel->text, "Score <color=red>2 or <color=red>2</color>");
  EXPECT_TRUE(lobby->shortMatchMarker->activeSelf());
  EXPECT_EQ(lobby->redCountLabel->text, "1/3");
  EXPECT_EQ(lobby->bluePlayersLabel->text, "2/3 Players");

  codes = {"xkdrkb", "xkdrkb", "xkdrkr", "xkdrkr"};
  engine.LoadScene("SampleScene");
  Run(0.1);
  EXPECT_EQ(clock->scoreLimit, 6);
  EXPECT_EQ(lobby->scoreLimitLabel->text, "Score 7 or 7");
  EXPECT_FALSE(lobby->shortMatchMarker->activeSelf());
}

// Covers an avatar that gains a member, a member that changes side and a member that is destroyed.
// The total does not settle the limit: with four members, 2 against 2 reads 7, while 3 against 1
// reads 2.
TEST_F(LobbyTest, LabelsFollowMembersThatComeAndChangeSides) {
  codes = {"xkdrkb", "xkdrkb", "xkdrkr"};
  Run(0.1);
  EXPECT_EQ(lobby->redCountLabel->text, "1/3");
  GameObject& late = engine.CreateObject("late");
  late.SetTag("Player");
  Run(0.1);
  EXPECT_EQ(lobby->redCountLabel->text, "1/3") << "an avatar without a member counts for neither";
  TeamMember& member = late.AddComponent<TeamMember>();
  member.teamCode = "xkdrkr";
  Run(0.1);
  EXPECT_EQ(lobby->redCountLabel->text, "2/3");
  EXPECT_EQ(lobby->bluePlayersLabel->text, "2/3 Players");
  EXPECT_EQ(lobby->scoreLimitLabel->text, "Score 7 or 7");
  ASSERT_EQ(lobby->redMembers.size(), 2u);
  EXPECT_EQ(lobby->redMembers[1].get(), &member);
  member.teamCode = "xkdrkb";
  Run(0.1);
  EXPECT_EQ(lobby->redCountLabel->text, "1/3");
  EXPECT_EQ(lobby->bluePlayersLabel->text, "3/3 Players");
  EXPECT_EQ(lobby->scoreLimitLabel->text, "Score <color=red>2 or <color=red>2</color>");
  // Destroys the component only. The avatar stays, still tagged Player, but drops out of the blue
  // count.
  engine.Destroy(member);
  Run(0.1);
  EXPECT_EQ(lobby->bluePlayersLabel->text, "2/3 Players");
  EXPECT_EQ(lobby->blueMembers.size(), 2u);
}

// At 40 the label still shows the waiting text; the number first appears at 39. Each run goes
// slightly past a whole second so that the tick has already happened.
TEST_F(LobbyTest, CountdownLabelSwitchesAtForty) {
  startCountdown = 41;
  codes = {"xkdrkb", "xkdrkr"};
  engine.LoadScene("SampleScene");
  Run(1.05);
  EXPECT_EQ(lobby->countdown, 40);
  EXPECT_EQ(lobby->countdownLabel->text, "Atleast 1 Player/Team");
  Run(1.1);
  EXPECT_EQ(lobby->countdownLabel->text, "Match Started In : 39");
}

TEST_F(LobbyTest, InTheMatchSceneTheCountdownRunsWithoutTeamsAndAnEmptyTeamGoesToTraining) {
  startCountdown = 2;
  engine.LoadScene("SampleScene");
  Run(2.5);
  // Read before the scene changes: lobby points into the old scene, so the checks after the switch
  // use only the engine.
  EXPECT_EQ(lobby->countdown, 0);
  Run(1.0);
  EXPECT_EQ(engine.activeSceneName(), "Train");
  EXPECT_EQ(engine.prefs().GetInt("kntl"), 1);
}

TEST_F(LobbyTest, SeventhMemberFindsTheRoomFull) {
  // Three on one side and four on the other make seven. The countdown starts at 45, so a switch
  // within 0.4 s comes from the member count.
  codes = {"xkdrkb", "xkdrkb", "xkdrkb", "xkdrkr", "xkdrkr", "xkdrkr", "xkdrkr"};
  engine.LoadScene("SampleScene");
  Run(0.4);
  EXPECT_EQ(engine.activeSceneName(), "Full");
}

TEST_F(LobbyTest, StartTransitionOpensTheObjectiveAndFreezesTheLimit) {
  startCountdown = 1;
  codes = {"xkdrkb", "xkdrkr"};
  engine.LoadScene("SampleScene");
  // Long enough for two ticks, 1 to 0 and 0 to -1; the match has started once the countdown reads
  // -1.
  Run(2.1);
  EXPECT_TRUE(lobby->matchStarted);
  EXPECT_FALSE(lobby->teamChoiceOpen);
  EXPECT_FALSE(lobby->objective->locked);
  EXPECT_FALSE(lobby->redParticles->looping);
  EXPECT_EQ(lobby->countdown, -1);
  EXPECT_TRUE(lobby->roomMarkedRunning);
  clock->scoreLimit = 4;  // the lobby no longer writes it
  Run(0.1);
  EXPECT_EQ(clock->scoreLimit, 4);
}

// Two players over the room: the shared countdown, the running mark, and a late joiner.
TEST(LobbyRoomTest, RoomIsMarkedRunningOnceAndALateJoinerFindsItFull) {
  MatchWorld m;
  // Set before the first Join, so that each joining player's scene contains the lobby.
  m.world.sceneExtras = [&m](Engine& e) {
    match_testing::AddSceneObjects(e, m.board.baseUrl());
    e.RegisterScene("Full", [](Engine&) {});
    GameObject& o = *e.Find("PlayerCount");
    auto& lobby = o.AddComponent<PlayerCount>();
    lobby.countdown = 5;
    lobby.matchClock = e.FindComponent<MatchClock>();
    lobby.roomBoard = e.FindComponent<LeaderboardShowcase>();
    // Ties the countdown of each peer's lobby to the room, which is why blue starts along with
    // red.
    BindIntProperty(o, lobby, "Countdown");
  };
  Player& red = m.Join();
  Player& blue = m.Join();
  m.SpawnAvatar(red, "xkdrkr");
  m.SpawnAvatar(blue, "xkdrkb");
  auto lobbyOf = [](Player& p) { return p.engine->FindComponent<PlayerCount>(); };
  ASSERT_TRUE(m.world.PumpUntil([&] { return lobbyOf(red)->matchStarted; }, 10));
  m.world.Pump(0.5);
  EXPECT_TRUE(lobbyOf(blue)->matchStarted) << "one countdown for the room";
  m.world.Pump(20);
  m.SettleBoard({&red, &blue});
  EXPECT_EQ(m.board.Count("Room 0>"), 2) << "once per peer";
  for (Player* p : {&red, &blue}) EXPECT_EQ(p->engine->activeSceneName(), "SampleScene");
  // Only two avatars are in the room, far from the seven of the earlier test, so it is the running
  // match that sends this player to Full.
  Player& late = m.Join();
  m.world.Pump(0.5);
  EXPECT_EQ(late.engine->activeSceneName(), "Full");
}

}  // namespace
}  // namespace arena

/*
 * Exercises the match clock, the result label and the training banner from outside, reading only
 * what a player would see or what the board service received. The room tests run two peers, each
 * with an engine and a clock of its own, so both sides' results are checked separately. Points are
 * placed as networked tokens, and the clocks notice them only in later frames, so each expectation
 * comes after a Pump or Step. Uploads need SettleBoard as well before they can be counted.
 */
#include <gtest/gtest.h>

#include "engine/PrefStore.h"
#include "match/MatchTesting.h"
#include "match/ResultLabel.h"
#include "match/TrainingReturnBanner.h"

namespace arena {
namespace {

using match_testing::MatchWorld;
using net::testing::Player;

TEST(MatchClockTest, ClockTexts) {
  // The extra second is added before the fraction is dropped: 59.5 becomes 60.5 and reads 01:00,
  // while 58.9 becomes 59.9 and still reads 00:59.
  const std::pair<float, const char*> cases[] = {
      {300, "05:01"}, {59.5f, "01:00"}, {0, "00:01"}, {58.9f, "00:59"}, {119, "02:00"}};
  for (auto [t, text] : cases) EXPECT_EQ(MatchClock::ClockText(t), text) << t;
}

TEST(ResultLabelTest, MarkersBecomeWords) {
  // The first two markers are the clock's own constants, so changing one there breaks the label.
  // An unlisted text such as "yY" ends as DEFEAT, while the time-out text passes through
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {{"VY", "VICTORY"},
                                                       {"jkasdfjy", "DEFEAT"},
                                                       {"TIMES OUT", "TIMES OUT"},
                                                       {"yY", "DEFEAT"},
                                                       {"", ""}};
  for (auto [marker, shown] : cases) {
    Engine engine;
    GameObject& o = engine.CreateObject("Result");
    auto& result = o.AddComponent<ResultLabel>();
    result.label = &o.AddComponent<TextLabel>();
    result.label->text = marker;
    engine.Frame(0.02f);
    EXPECT_EQ(result.label->text, shown) << marker;
  }
}

// A Red and a Blue player; death tokens are placed through the room as a death would.
class MatchClockRoomTest : public ::testing::Test {
 protected:
  // Each peer's clock holds its own scoreLimit, so the limit has to be set on both, or the two
  // sides would judge the same score differently.
  void SetUp() override {
    red = &m.Join();
    blue = &m.Join();
    m.SpawnAvatar(*red, "xkdrkr");
    m.SpawnAvatar(*blue, "xkdrkb");
    for (Player* p : {red, blue}) MatchWorld::Clock(*p).scoreLimit = limit;
  }
  // `n` deaths of `who`'s team, spawned by `who`.
  void Deaths(Player& who, int n) {
    // The token is named after the team that died, so Deaths(*blue, 2) adds 2 to Red's score. A
    // player other than `red` counts as Blue here.
    const char* token = &who == red ? "RedToken" : "BlueToken";
    for (int i = 0; i < n; ++i) {
      // Ownership ties the token to the client that spawned it; the tests with a leaver rely on it
      // vanishing when that client disconnects.
      who.client->Instantiate(token, {.ownedByClient = true});
    }
    m.world.Pump(0.2);
  }
  std::string Result(Player& p) { return MatchWorld::Clock(p).resultText->text; }

  int limit = 6;
  MatchWorld m;
  Player* red = nullptr;
  Player* blue = nullptr;
};

// A side wins by exceeding the limit, not by reaching it: 6 > 6 is false and leaves the match
// open, 7 > 6 ends it.
TEST_F(MatchClockRoomTest, ScoreLimitSixWinsAtTheSeventhPoint) {
  Deaths(*blue, 6);
  EXPECT_EQ(MatchWorld::Clock(*red).lastRedScore, 6);
  EXPECT_EQ(Result(*red), "");
  Deaths(*blue, 1);
  EXPECT_EQ(Result(*red), "VY");
  EXPECT_EQ(Result(*blue), "jkasdfjy");
  EXPECT_EQ(MatchWorld::Clock(*red).resultText->color, MatchWorld::Clock(*red).victoryColor);
  // The score stays over the limit for another second of frames, which would raise the count if a
  // clock uploaded in each of them. The expected 2 is one upload from each of the two peers.
  m.world.Pump(1);
  m.SettleBoard({red, blue});
  EXPECT_EQ(m.board.Count("Room 0"), 2) << "once per peer and match";
}

TEST_F(MatchClockRoomTest, ScoreLabelsFollowEveryChangeOfTheTokens) {
  MatchClock& clock = MatchWorld::Clock(*red);
  Engine& e = *red->engine;
  // AddSceneObjects leaves the score labels of the clock unset, so this test attaches its own.
  clock.redScoreLabel = &e.CreateObject("RedScore").AddComponent<TextLabel>();
  clock.blueScoreLabel = &e.CreateObject("BlueScore").AddComponent<TextLabel>();
  clock.redScoreCopyLabel = &e.CreateObject("RedScoreCopy").AddComponent<TextLabel>();
  clock.blueScoreCopyLabel = &e.CreateObject("BlueScoreCopy").AddComponent<TextLabel>();
  auto expectScores = [&](const char* redText, const char* blueText) {
    EXPECT_EQ(clock.redScoreLabel->text, redText);
    EXPECT_EQ(clock.redScoreCopyLabel->text, redText);
    EXPECT_EQ(clock.blueScoreLabel->text, blueText);
    EXPECT_EQ(clock.blueScoreCopyLabel->text, blueText);
  };
  m.world.Pump(0.1);
  expectScores("0", "0");
  Deaths(*blue, 2);
  expectScores("2", "0");
  Deaths(*red, 1);
  expectScores("2", "1");
  // Written every frame, so an edit lasts one frame at most.
  clock.redScoreLabel->text = "edited";
  m.world.Pump(0.1);
  expectScores("2", "1");
  // Blue owned the two tokens behind Red's score, so Red drops from 2 to 0, while the token Red
  // owns keeps Blue at 1.
  blue->client->Disconnect();
  m.world.Pump(0.3);
  expectScores("0", "1");
}

TEST_F(MatchClockRoomTest, ScoreLimitOneWinsAtTheSecondPoint) {
  for (Player* p : {red, blue}) MatchWorld::Clock(*p).scoreLimit = 1;
  Deaths(*red, 1);
  EXPECT_EQ(Result(*blue), "");
  Deaths(*red, 1);
  EXPECT_EQ(Result(*blue), "VY");
  EXPECT_EQ(Result(*red), "jkasdfjy");
}

TEST_F(MatchClockRoomTest, ALeaverTakesTheirPointsAway) {
  Deaths(*blue, 3);
  EXPECT_EQ(MatchWorld::Clock(*red).lastRedScore, 3);
  blue->client->Disconnect();
  m.world.Pump(0.3);
  EXPECT_EQ(MatchWorld::Clock(*red).lastRedScore, 0);
}

TEST_F(MatchClockRoomTest, BothOverTheLimitInOneFrameBlueVictoryIsShownLast) {
  for (Player* p : {red, blue}) MatchWorld::Clock(*p).scoreLimit = 1;
  Deaths(*red, 2);
  // Both scores are now 2 against a limit of 1, so a victory and a defeat apply on each peer at
  // once, and whichever is shown last remains.
  Deaths(*blue, 2);
  for (Player* p : {red, blue}) {
    GameObject& o = p->engine->CreateObject("ResultWords");
    auto& words = o.AddComponent<ResultLabel>();
    words.label = MatchWorld::Clock(*p).resultText;
  }
  m.world.Pump(0.1);
  EXPECT_EQ(Result(*blue), "VICTORY");
  EXPECT_EQ(Result(*red), "DEFEAT");
}

TEST_F(MatchClockRoomTest, TimeOutWithoutAWinner) {
  MatchClock& clock = MatchWorld::Clock(*red);
  GameObject& warning = red->engine->CreateObject("LowTime");
  warning.SetActive(false);
  clock.lowTimeWarning = &warning;
  clock.lowTimeLabel = clock.clockLabel;
  // One step brings the clock to 26.0 s, where the warning must still be off. Two further steps
  // put it clearly below, whatever the float rounding of the first.
  clock.timeLeft = 26.0f + net::testing::RoomTestWorld::kDt;
  m.world.Step();
  EXPECT_FALSE(warning.activeSelf()) << "26.0 s";
  m.world.Step();
  m.world.Step();
  EXPECT_TRUE(warning.activeSelf()) << "just under 26 s";
  EXPECT_EQ(clock.lowTimeLabel->color, Color(1, 0, 0, 1));
  // 27 s outlasts the 26 s that remain. The stopped clock reads 00:01 because the display adds a
  // second to zero.
  m.world.Pump(27);
  EXPECT_FALSE(clock.running);
  EXPECT_EQ(clock.resultText->text, "TIMES OUT");
  EXPECT_EQ(clock.resultText->color, Color::White());
  EXPECT_EQ(clock.clockLabel->text, "00:01");
  m.SettleBoard({red, blue});
  EXPECT_EQ(m.board.Count("Room 0"), 0);
  // A later win replaces the time-out text.
  clock.scoreLimit = 0;
  // With the limit at 0 a single point is enough, since 1 > 0.
  Deaths(*blue, 1);
  EXPECT_EQ(clock.resultText->text, "VY");
}

TEST(TrainingReturnBannerTest, ShowsTheNoticeOnceAfterBeingSentToTraining) {
  Engine engine;
  GameObject& o = engine.CreateObject("Banner");
  auto& banner = o.AddComponent<TrainingReturnBanner>();
  GameObject& notice = engine.CreateObject("Notice");
  GameObject& menu = engine.CreateObject("Menu");
  notice.SetActive(false);
  banner.noticeObjects = {&notice};
  banner.hiddenObjects = {&menu};
  engine.Frame(0.02f);
  EXPECT_FALSE(notice.activeSelf());
  // PlayerCount stores this same key when it sends a player to training. The banner puts it back
  // to 0 once shown, so the notice does not return on the next visit.
  engine.prefs().SetInt("kntl", 1);
  engine.Frame(0.02f);
  EXPECT_TRUE(notice.activeSelf());
  EXPECT_FALSE(menu.activeSelf());
  EXPECT_EQ(engine.prefs().GetInt("kntl"), 0);
}

}  // namespace
}  // namespace arena

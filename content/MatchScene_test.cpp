// The match scene with the whole game's content, as one offline player meets it: the match's
// controls from the front end come with the client's, and a finished match offers the way back
// to the menu, never before.

#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/FrontendAutopilot.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "match/MatchClock.h"

namespace arena {
namespace {

class MatchSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomContentOptions room;
    room.settings.servers = {{"local", "", "udp:127.0.0.1:7450"}};
    room.offlineMode = true;
    RegisterContent(engine, room, ServicesContentSettings::Load());
    engine.prefs().SetInt("Room", 2);
    engine.prefs().SetString("DefaultName", "Ana");
    engine.LoadScene(kSampleScene);
    Run(1);
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30 + 0.5); ++i) engine.Frame(1.0f / 30);
  }
  Engine engine;
};

TEST_F(MatchSceneTest, TheMatchControlsAndChatLineShowOnceInTheRoom) {
  for (const char* path : {"Canvas/Controls/Controls/Skill1", "Canvas/Controls/Controls/Ulti",
                           "Canvas/Controls/Controls/Chat/ChatInput"}) {
    GameObject* o = FindPath(engine, path);
    ASSERT_NE(o, nullptr) << path;
    EXPECT_TRUE(o->activeInHierarchy()) << path;
  }
}

TEST_F(MatchSceneTest, OnlyAnEndedMatchOffersTheWayBackToTheMenu) {
  GameObject* clockObject = engine.Find("Canvas")->FindChild("MatchClock");
  ASSERT_NE(clockObject, nullptr);
  MatchClock* clock = clockObject->GetComponent<MatchClock>();
  ASSERT_NE(clock, nullptr);
  ASSERT_TRUE(clock->resultPanel);
  GameObject* leave = clock->resultPanel->FindChild("MainMenuButton");
  ASSERT_NE(leave, nullptr);
  EXPECT_FALSE(leave->activeInHierarchy());
  EXPECT_FALSE(leave->GetComponent<Button>()->Click()) << "a hidden button takes no press";
  Run(0.5);
  EXPECT_EQ(engine.activeSceneName(), kSampleScene);

  // The match starts (the lobby shows the clock) and its clock runs out: the time-out result
  // shows with its button.
  clockObject->SetActive(true);
  Run(0.1);
  clock->running = true;
  clock->timeLeft = 0.05f;
  Run(0.5);
  ASSERT_TRUE(leave->activeInHierarchy());
  ASSERT_TRUE(leave->GetComponent<Button>()->Click());
  Run(0.2);
  EXPECT_EQ(engine.activeSceneName(), "MainMenu");
}

}  // namespace
}  // namespace arena

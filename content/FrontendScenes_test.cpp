// The front end's scenes as a player meets them: the shop's hero purchase, the menu's hero
// buttons, the tutorial's late DONE button and the match controls' skill buttons.

#include <gtest/gtest.h>

#include <string>

#include "content/FrontendAutopilot.h"
#include "content/FrontendContent.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/TextLabel.h"

namespace arena {
namespace {

// Each test gets a fresh engine with the front-end scenes registered and drives it by object
// paths. These lead to active objects, so a hidden button counts as absent.
struct Player {
  Engine engine;
  Player() { RegisterFrontendContent(engine); }
  void Open(const std::string& scene) {
    // Two frames, because a scene may route on as it loads: opening the first scene has to end in
    // the tutorial.
    engine.LoadScene(scene);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
  }
  bool Click(const std::string& path) {
    GameObject* o = FindPath(engine, path);
    // The object at the path must have a Button; a path that leads nowhere gives false.
    return o != nullptr && o->GetComponent<Button>()->Click();
  }
  std::string Text(const std::string& path) {
    GameObject* o = FindPath(engine, path);
    return o == nullptr ? "<none>" : o->GetComponent<TextLabel>()->text;
  }
  PrefStore& prefs() { return engine.prefs(); }
};

TEST(ShopScene, AHeroIsOwnedOnlyWhenItsPurchaseGoesThrough) {
  Player p;
  p.prefs().SetInt("LengthUI", 1000);
  p.Open("Shop");
  // The label reads 10 above the stored amount: 1000 is shown as 1010.
  EXPECT_EQ(p.Text("Shop/Coins"), "1010");
  // The click itself succeeds; the refusal shows in what is stored, as 1000 does not cover 3000.
  ASSERT_TRUE(p.Click("Shop/HeroShop/Hero2/Offer/Buy"));  // 3000 coins
  p.engine.Frame(0.02f);
  EXPECT_EQ(p.prefs().GetInt("pusimak2"), 0);
  EXPECT_EQ(p.prefs().GetInt("LengthUI"), 1000);
  EXPECT_NE(FindPath(p.engine, "Shop/HeroShop/Hero2/Offer"), nullptr);

  // With 5000 stored the price is covered and 2000 remain.
  p.prefs().SetInt("LengthUI", 5000);
  ASSERT_TRUE(p.Click("Shop/HeroShop/Hero2/Offer/Buy"));
  p.engine.Frame(0.02f);
  EXPECT_EQ(p.prefs().GetInt("pusimak2"), 1);
  EXPECT_EQ(p.prefs().GetInt("WidthUI102"), 1);
  EXPECT_EQ(p.prefs().GetInt("LengthUI"), 2000);
  EXPECT_EQ(FindPath(p.engine, "Shop/HeroShop/Hero2/Offer"), nullptr);
  EXPECT_NE(FindPath(p.engine, "Shop/HeroShop/Hero2/Owned"), nullptr);
}

TEST(MainMenuScene, HeroButtonsShowOwnedAndSelectedHeroes) {
  Player p;
  p.prefs().SetInt("pusimak0", 1);
  p.prefs().SetInt("pusimak4", 1);
  p.Open("MainMenu");
  // Keys 0 and 4 are the ones set, so the other six heroes must be locked; hro is unset and reads
  // as hero 0.
  for (int i = 0; i < 8; ++i) {
    std::string hero = "MainMenu/Heroes/Hero" + std::to_string(i);
    SCOPED_TRACE(hero);
    bool owned = i == 0 || i == 4;
    EXPECT_EQ(FindPath(p.engine, hero + "/Owned") != nullptr, owned);
    EXPECT_EQ(FindPath(p.engine, hero + "/Locked") != nullptr, !owned);
    EXPECT_EQ(FindPath(p.engine, hero + "/Selected") != nullptr, i == 0) << "hero 0 by default";
  }
  ASSERT_TRUE(p.Click("MainMenu/Heroes/Hero4/Owned/Select"));
  p.engine.Frame(0.02f);
  EXPECT_EQ(p.prefs().GetInt("hro"), 4);
  EXPECT_NE(FindPath(p.engine, "MainMenu/Heroes/Hero4/Selected"), nullptr);
  EXPECT_EQ(p.Text("MainMenu/Coins"), "10");
  EXPECT_NE(FindPath(p.engine, "MainMenu/ShopHint"), nullptr) << "no purchase yet";
}

TEST(TutorialScene, FinishingSetsTheFlagAndRoutesOnToNameEntry) {
  Player p;
  p.Open(kFirstScene);
  EXPECT_EQ(p.engine.activeSceneName(), "Tutorial");
  EXPECT_EQ(FindPath(p.engine, "Tutorial/Done"), nullptr) << "hidden for the first 35 s";
  // 1750 frames of 0.02 s make 35 s; five more absorb rounding in the summed time.
  for (int i = 0; i < 35 * 50 + 5; ++i) p.engine.Frame(0.02f);
  ASSERT_TRUE(p.Click("Tutorial/Done"));
  // One frame goes back to the first scene, the next follows its routing to the name entry.
  p.engine.Frame(0.02f);
  p.engine.Frame(0.02f);
  EXPECT_EQ(p.prefs().GetInt("daifj"), 1);
  EXPECT_EQ(p.prefs().GetInt("LengthUI"), 99990);
  EXPECT_EQ(p.engine.activeSceneName(), kNameScene);
}

TEST(MatchControls, ASkillButtonStartsItsCooldownForTheChosenHero) {
  Player p;
  p.prefs().SetInt("hro", 3);
  // A scene with nothing but the controls, so the test needs no match around them.
  p.engine.RegisterScene("Arena", [](Engine& e) { e.Instantiate("ControlsHud"); });
  p.Open("Arena");
  EXPECT_NE(FindPath(p.engine, "Controls/BtnJoystickCtrl3"), nullptr);
  EXPECT_EQ(FindPath(p.engine, "Controls/BtnJoystickCtrl0"), nullptr);
  EXPECT_NE(FindPath(p.engine, "Controls/JoystickSkin0"), nullptr);
  ASSERT_TRUE(p.Click("Controls/Skill1"));
  // At most 0.2 s pass, too little to take the countdown visibly off its full 8.
  p.engine.Frame(0.1f);
  p.engine.Frame(0.1f);
  EXPECT_EQ(p.Text("Controls/Skill1/Countdown"), "8") << "hero 3's Skill1 cooldown";
  EXPECT_NE(FindPath(p.engine, "Controls/Skill1/CooldownOverlay"), nullptr);
}

}  // namespace
}  // namespace arena

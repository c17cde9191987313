// Per-hero control sets, the joystick skin and skill cooldowns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/GameTesting.h"
#include "economy/HeroControlsSelector.h"
#include "economy/JoystickSkin.h"
#include "economy/SkillCooldown.h"
#include "engine/TextLabel.h"

namespace arena {
namespace {

using testing::GameWorld;

// A world with one SkillCooldown wired to a label and an overlay. The default lengths give hero 0
// three seconds and hero 1 eight.
struct CooldownButton {
  explicit CooldownButton(int hero, std::vector<float> perHero = {3, 8}) {
    // Stored before the component is added, since OnCreate reads the hero index only once.
    w.prefs().SetInt("hro", hero);
    skill = &w.Add<SkillCooldown>([&](SkillCooldown& s) {
      s.perHeroCooldown = std::move(perHero);
      s.buttonNames = {"Skill", "SkillAlt"};
      s.countdownLabel = label;
      s.cooldownOverlay = overlay;
    });
  }
  // Declared first: label and overlay are made from w by their initializers, which run before the
  // constructor body hands them to the skill.
  GameWorld w;
  TextLabel& label = w.Object("Count").AddComponent<TextLabel>();
  GameObject& overlay = w.Object("Overlay");  // shown in the scene; creation hides it
  SkillCooldown* skill = nullptr;

  // One frame of a second, with the named buttons going down in it.
  void Second(std::vector<std::string> presses = {}) {
    for (const std::string& b : presses) w.engine.input().TapButton(b);
    w.engine.Frame(1.0f);
  }
};

TEST(SkillCooldown, AnEightSecondCooldownCountsDownAndEnds) {
  CooldownButton b(1);
  EXPECT_FALSE(b.overlay.activeSelf());
  EXPECT_EQ(b.label.text, "");
  EXPECT_FLOAT_EQ(b.skill->cooldownLength(), 8);

  b.w.engine.input().TapButton("Skill");
  b.w.engine.Frame(0.1f);
  EXPECT_TRUE(b.skill->coolingDown);
  EXPECT_TRUE(b.overlay.activeSelf());
  EXPECT_EQ(b.label.text, "") << "the first number shows a frame after the press";
  std::vector<std::string> shown;  // each text the label takes, in order
  // The bound of 100 frames leaves room past the 80 that 8 seconds take in steps of 0.1, yet stops
  // a cooldown that never ends.
  for (int i = 0; i < 100 && b.skill->coolingDown; ++i) {
    b.w.engine.Frame(0.1f);
    if (shown.empty() || shown.back() != b.label.text) shown.push_back(b.label.text);
  }
  // No 0 appears: the frame that reaches it clears the label before the test reads it.
  EXPECT_EQ(shown, (std::vector<std::string>{"8", "7", "6", "5", "4", "3", "2", "1", ""}));
  EXPECT_FALSE(b.overlay.activeSelf());
  EXPECT_FALSE(b.skill->coolingDown);
}

TEST(SkillCooldown, LabelRoundsTheSecondsLeftUp) {
  CooldownButton b(1);
  b.w.engine.input().TapButton("Skill");
  // The press frame takes no time off, because OnFrame counts down before it reads the buttons.
  b.w.engine.Frame(0.02f);
  std::vector<std::string> shown;
  for (int i = 0; i < 8; ++i) {
    b.w.engine.Frame(0.3f);  // 8 - 0.3 = 7.7 shows 8, then 7.4 shows 8, ...
    shown.push_back(b.label.text);
  }
  EXPECT_EQ(shown.front(), "8");
  EXPECT_EQ(shown.back(), "6") << "8 - 2.4 = 5.6";
}

TEST(SkillCooldown, PressesDuringACooldownAndTwoButtonsInOneFrameStartOne) {
  CooldownButton b(0);
  // The first name starts the cooldown; the second finds it running and is ignored.
  b.Second({"Skill", "SkillAlt"});
  b.Second();
  EXPECT_EQ(b.label.text, "2");
  b.Second({"SkillAlt"});  // ignored, does not restart
  EXPECT_EQ(b.label.text, "1");
  b.Second({"Skill"});  // the cooldown ends in this frame, and the press starts a new one
  EXPECT_TRUE(b.skill->coolingDown);
  EXPECT_FLOAT_EQ(b.skill->remainingSeconds, 3);
  b.Second();
  EXPECT_EQ(b.label.text, "2") << "a full new cooldown";
}

TEST(SkillCooldown, AHeroWithoutAnEntryNeverCoolsDown) {
  // The default list has two entries, so index 2 has none and OnCreate disables the component.
  CooldownButton b(2);
  EXPECT_FALSE(b.skill->enabled());
  b.Second({"Skill"});
  b.Second();
  EXPECT_FALSE(b.skill->coolingDown);
  EXPECT_FALSE(b.overlay.activeSelf());
  EXPECT_EQ(b.label.text, "");
  EXPECT_TRUE(b.w.engine.log().Contains(LogLevel::Error, "no cooldown for hero 2"));
}

TEST(SkillCooldown, AnEditedCooldownLengthSendsThePlayerToLag) {
  CooldownButton b(1);
  // An untouched length must load nothing first, so the Lag below can only come from the edit.
  EXPECT_EQ(b.w.FrameLoads(), "");
  // Writes past the guard, so Intact fails in the next OnFrame.
  b.skill->cooldownSeconds.rawForTesting() = 0.1f;
  EXPECT_EQ(b.w.FrameLoads(), "Lag");
}

// Three objects, active at first, held both as pointers for reading and as Refs for the component.
// Shown gives one digit per object in order, so 010 means that only the second is active.
struct ControlSets {
  GameWorld w;
  std::vector<GameObject*> sets;
  std::vector<Ref<GameObject>> refs;
  ControlSets() {
    for (int i = 0; i < 3; ++i) {
      sets.push_back(&w.Object("Set" + std::to_string(i)));
      refs.emplace_back(*sets.back());
    }
  }
  std::string Shown() const {
    std::string out;
    for (GameObject* s : sets) out += s->activeSelf() ? '1' : '0';
    return out;
  }
};

TEST(HeroControlsSelector, ShowsTheSelectedHerosSetAndFollowsAChange) {
  ControlSets c;
  c.w.Add<HeroControlsSelector>([&](HeroControlsSelector& h) { h.BtnJoystickCtrl = c.refs; });
  c.w.prefs().SetInt("hro", 1);
  c.w.engine.Frame(0.02f);
  EXPECT_EQ(c.Shown(), "010");
  c.w.prefs().SetInt("hro", 2);
  c.w.engine.Frame(0.02f);
  EXPECT_EQ(c.Shown(), "001");
  c.w.prefs().SetInt("hro", 7);
  c.w.engine.Frame(0.02f);
  EXPECT_EQ(c.Shown(), "000") << "outside the list: every set hidden";
}

TEST(JoystickSkin, ShowsTheStoredSkinTheFirstWhenNoneIsStored) {
  ControlSets c;
  JoystickSkin& skin = c.w.Add<JoystickSkin>([&](JoystickSkin& j) {
    j.ImageJoystick = c.refs;
    // Set before OnCreate, which reads the index under this key; with nothing stored it reads 0,
    // the first image.
    j.indexKey = "JoySkin";
  });
  EXPECT_EQ(c.Shown(), "100");
  c.w.prefs().SetInt("JoySkin", 2);
  EXPECT_EQ(c.Shown(), "100") << "only on creation and Refresh";
  skin.Refresh();
  EXPECT_EQ(c.Shown(), "001");
  c.w.prefs().SetInt("JoySkin", -1);
  skin.Refresh();
  EXPECT_EQ(c.Shown(), "000");
}

}  // namespace
}  // namespace arena

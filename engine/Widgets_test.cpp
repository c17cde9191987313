/*
 * Checks the engine's screen widgets through direct calls, without running a frame. Each case
 * works on an engine of its own or on one made for its test, and drives the widget either as a
 * user would (Click, Type, Select), where the result tells whether the input was taken, or through
 * setters. Listeners record what is raised, so comparing the record at the end catches surplus
 * notifications as well as missing ones; Image, which has no listener here, is read back directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Toggle.h"

namespace arena {
namespace {

// A button under a panel, the usual arrangement of a screen.
struct ButtonScreen {
  // Comes first because the references below are initialized from it in member order, and it must
  // outlive them.
  Engine engine;
  GameObject& panel = engine.CreateObject("Panel");
  CanvasGroup& group = panel.AddComponent<CanvasGroup>();
  GameObject& object = engine.CreateObject("Button", &panel);
  Button& button = object.AddComponent<Button>();
  int clicks = 0;
  ButtonScreen() {
    // The listener keeps `this`, so a ButtonScreen has to stay where it was built.
    button.onClick.AddListener([this] { ++clicks; });
  }
};

TEST(Button, ClicksLandOnlyWhenTheButtonCanTakeInput) {
  struct Case {
    const char* name;
    std::function<void(ButtonScreen&)> setup;
    bool lands;
  };
  const std::vector<Case> cases = {
      {"ready", [](ButtonScreen&) {}, true},
      {"not interactable", [](ButtonScreen& s) { s.button.interactable = false; }, false},
      {"component disabled", [](ButtonScreen& s) { s.button.SetEnabled(false); }, false},
      {"object inactive", [](ButtonScreen& s) { s.object.SetActive(false); }, false},
      {"parent inactive", [](ButtonScreen& s) { s.panel.SetActive(false); }, false},
      {"being destroyed", [](ButtonScreen& s) { s.engine.Destroy(s.button); }, false},
      {"panel not interactable", [](ButtonScreen& s) { s.group.interactable = false; }, false},
      {"panel lets input through", [](ButtonScreen& s) { s.group.blocksRaycasts = false; }, false},
      {"panel faded out but live", [](ButtonScreen& s) { s.group.alpha = 0; }, true},
      {"shut panel whose group is disabled",
       [](ButtonScreen& s) {
         // A shut group alone refuses the click, as an earlier row shows; disabling the group
         // component takes away its say, so the click lands.
         s.group.interactable = false;
         s.group.SetEnabled(false);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh screen for each row keeps one setup from leaking into the next.
    ButtonScreen s;
    c.setup(s);
    EXPECT_EQ(s.button.Click(), c.lands);
    EXPECT_EQ(s.clicks, c.lands ? 1 : 0);
  }
}

TEST(Button, AListenerMayDisableTheButtonItWasCalledFrom) {
  ButtonScreen s;
  s.button.onClick.AddListener([&] { s.button.interactable = false; });
  // The click counts as landed although the button is no longer interactable when Click returns;
  // only the next one is refused.
  EXPECT_TRUE(s.button.Click());
  EXPECT_FALSE(s.button.Click());
  EXPECT_EQ(s.clicks, 1);
}

TEST(Toggle, RaisesOnlyOnRealChangesAndTapsFlip) {
  Engine engine;
  Toggle& toggle = engine.CreateObject("Toggle").AddComponent<Toggle>();
  std::vector<bool> seen;
  toggle.onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  toggle.SetIsOn(false);  // already off
  toggle.SetIsOn(true);
  toggle.SetIsOn(true);
  // Silently off again, so the tap below flips to on and raises the second true in `seen`.
  toggle.SetIsOnWithoutNotify(false);
  EXPECT_TRUE(toggle.Click());
  toggle.interactable = false;
  EXPECT_FALSE(toggle.Click());
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST(InputField, RaisesOnChangesFromCodeAndFromTyping) {
  Engine engine;
  InputField& field = engine.CreateObject("Field").AddComponent<InputField>();
  std::vector<std::string> seen;
  field.onValueChanged.AddListener([&](const std::string& t) { seen.push_back(t); });
  field.SetText("1");
  field.SetText("1");
  // Typing appends to the text, and the listener gets the whole result, "12", not just the typed
  // part.
  EXPECT_TRUE(field.Type("2"));
  field.SetTextWithoutNotify("");
  field.interactable = false;
  EXPECT_FALSE(field.Type("x"));
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "12"}));
}

TEST(Dropdown, SelectionStaysWithinTheOptions) {
  Engine engine;
  Dropdown& dropdown = engine.CreateObject("Period").AddComponent<Dropdown>();
  std::vector<int> seen;
  dropdown.onValueChanged.AddListener([&](int v) { seen.push_back(v); });
  dropdown.SetValue(3);  // no options yet
  EXPECT_EQ(dropdown.value(), 0);
  dropdown.options = {"All time", "Today", "This week", "This month", "This year"};
  dropdown.SetValue(3);
  // Out-of-range values move to the nearest option: with five options, 9 becomes 4 and -2 becomes
  // 0, and the listener sees the adjusted value.
  dropdown.SetValue(9);
  dropdown.SetValue(-2);
  EXPECT_TRUE(dropdown.Select(4));
  dropdown.SetEnabled(false);
  EXPECT_FALSE(dropdown.Select(1));
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 0, 4}));
}

TEST(Image, FillAmountStaysBetweenEmptyAndFull) {
  Engine engine;
  Image& bar = engine.CreateObject("HealthBar").AddComponent<Image>();
  // Positive health over a zero maximum gives infinity, and 0/0 gives NaN. NaN compares false with
  // every number, so a plain min/max clamp could let it through; it must come out as an empty bar.
  const std::vector<std::pair<float, float>> cases = {
      {0.25f, 0.25f},        {1.5f, 1.0f},
      {-0.1f, 0.0f},         {std::numeric_limits<float>::infinity(), 1.0f},
      {std::nanf(""), 0.0f},  // health over a zero maximum
  };
  for (auto [in, out] : cases) {
    bar.SetFillAmount(in);
    EXPECT_EQ(bar.fillAmount(), out) << in;
  }
}

}  // namespace
}  // namespace arena

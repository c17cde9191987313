/*
 * Checks the layout without a window or a font: each test builds a small object tree in an Engine,
 * runs LayoutScreen with a measuring function of fixed character width, and compares the resulting
 * elements with values worked out by hand. Elements are looked up by object name, so names within
 * a test must differ.
 */
#include "client/UiLayout.h"

#include <gtest/gtest.h>

#include "client/ClientTesting.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/TextLabel.h"

namespace arena {
namespace {

using testing::Ui;

// Every character 10 pixels wide at size 24.
Vector3 FixedWidth(const std::string& text, float size) {
  return {static_cast<float>(text.size()) * size / 2.4f, size, 0};
}

// Returns the first match, or null when no element has the name, which the tests also use to show
// that an object was left out.
const UiElement* Named(const std::vector<UiElement>& elements, const std::string& name) {
  for (const UiElement& e : elements) {
    if (e.object->name() == name) return &e;
  }
  return nullptr;
}

TEST(UiLayoutTest, ElementsSitWhereTheirRectTransformsPutThemAtAnyWindowSize) {
  Engine engine;
  // In canvas units the panel's centre is (-300, 100), so the button's is (-250, 60) and its
  // top-left corner in a 1280 x 720 window is (290, 275).
  GameObject& panel = Ui(engine, "Panel", {-300, 100, 0}, {400, 200, 0});
  Ui(engine, "Play", {50, -40, 0}, {200, 50, 0}, &panel).AddComponent<Button>();
  engine.CreateObject("World").AddComponent<TextLabel>().text = "name tag";

  struct Case {
    float w, h;
    ScreenRect play;
  };
  // 1280 x 720 is the canvas itself; 640 x 360 halves it; 1000 x 720 scales by 1000/1280 and
  // centres vertically.
  const Case cases[] = {
      {1280, 720, {640 - 300 + 50 - 100, 360 - 100 + 40 - 25, 200, 50}},
      {640, 360, {(640 - 300 + 50 - 100) / 2.0f, (360 - 100 + 40 - 25) / 2.0f, 100, 25}},
      {1000,
       720,
       {(640 - 300 + 50 - 100) * 0.78125f, (720 - 720 * 0.78125f) / 2 + 275 * 0.78125f,
        200 * 0.78125f, 50 * 0.78125f}},
  };
  for (const Case& c : cases) {
    auto elements = LayoutScreen(engine, c.w, c.h, FixedWidth);
    ASSERT_EQ(elements.size(), 2u) << "the world label is not a screen element";
    const UiElement* play = Named(elements, "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->kind, WidgetKind::Button);
    EXPECT_NEAR(play->rect.x, c.play.x, 0.01f) << c.w;
    EXPECT_NEAR(play->rect.y, c.play.y, 0.01f) << c.w;
    EXPECT_NEAR(play->rect.w, c.play.w, 0.01f) << c.w;
    EXPECT_NEAR(play->rect.h, c.play.h, 0.01f) << c.w;
  }
}

TEST(UiLayoutTest, UnsizedLabelsTakeTheirTextsWidthCaptionsTheirParentsAndHiddenObjectsAreLeftOut) {
  Engine engine;
  // With no size of its own the label is measured: "299" is 30 wide, plus 8 of padding.
  Ui(engine, "Clock", {0, 300, 0}, {}).AddComponent<TextLabel>().text = "<color=yellow>299</color>";
  GameObject& hidden = Ui(engine, "Hidden", {}, {100, 100, 0});
  hidden.AddComponent<Image>();
  hidden.SetActive(false);
  GameObject& off = Ui(engine, "ImageOff", {}, {100, 100, 0});
  // Only the component is off, not the object, so the RectTransform still yields an element, of
  // kind Panel.
  off.AddComponent<Image>().SetEnabled(false);

  GameObject& row = Ui(engine, "Row", {100, 0, 0}, {300, 40, 0});
  row.AddComponent<Button>();
  // No RectTransform here, so the caption borrows the row's rectangle: x 590, width 300.
  engine.CreateObject("RowCaption", &row).AddComponent<TextLabel>().text = "Room 1";

  auto elements = LayoutScreen(engine, 1280, 720, FixedWidth);
  const UiElement* caption = Named(elements, "RowCaption");
  ASSERT_NE(caption, nullptr) << "a caption under a screen element belongs to the screen";
  EXPECT_NEAR(caption->rect.x, Named(elements, "Row")->rect.x, 0.01f);
  EXPECT_NEAR(caption->rect.w, 300, 0.01f);
  EXPECT_TRUE(IsScreenObject(*caption->object));
  const UiElement* clock = Named(elements, "Clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_NEAR(clock->rect.w, 3 * 10 + 8, 0.01f) << "measured without the markup";
  EXPECT_EQ(Named(elements, "Hidden"), nullptr);
  const UiElement* imageOff = Named(elements, "ImageOff");
  ASSERT_NE(imageOff, nullptr);
  EXPECT_EQ(imageOff->kind, WidgetKind::Panel);
  EXPECT_FALSE(imageOff->raycastTarget);
}

TEST(UiLayoutTest, CanvasGroupsFadeAndDecideWhatAPressReaches) {
  Engine engine;
  Ui(engine, "Back", {}, {200, 100, 0}).AddComponent<Button>();
  GameObject& overlay = Ui(engine, "Overlay", {}, {400, 300, 0});
  overlay.AddComponent<Image>();
  auto& group = overlay.AddComponent<CanvasGroup>();
  group.alpha = 0.5f;
  GameObject& inner = Ui(engine, "Inner", {}, {50, 50, 0}, &overlay);
  inner.AddComponent<CanvasGroup>().alpha = 0.5f;
  inner.AddComponent<Image>();

  auto elements = LayoutScreen(engine, 1280, 720, FixedWidth);
  // The overlay's 0.5 times the 0.5 of the inner group.
  EXPECT_FLOAT_EQ(Named(elements, "Inner")->alpha, 0.25f);
  // The overlay's image lies over the button and takes the press; a press beside the small inner
  // image still lands on the overlay.
  ASSERT_NE(HitTest(elements, 640, 360), nullptr);
  // Inner spans x 615 to 665, so 640 hits it, while 560 falls on the overlay's 440 to 840.
  EXPECT_EQ(HitTest(elements, 640, 360)->object->name(), "Inner");
  EXPECT_EQ(HitTest(elements, 560, 360)->object->name(), "Overlay");

  // A group that lets presses through makes its panel transparent to them.
  group.blocksRaycasts = false;
  // The press flag is stored in each element at layout time, so the change shows only after a new
  // layout.
  elements = LayoutScreen(engine, 1280, 720, FixedWidth);
  ASSERT_NE(HitTest(elements, 560, 360), nullptr);
  // Back spans x 540 to 740. The overlay's group covers Inner as well, so neither image catches
  // presses now.
  EXPECT_EQ(HitTest(elements, 560, 360)->object->name(), "Back");
  EXPECT_EQ(HitTest(elements, 100, 100), nullptr);
}

}  // namespace
}  // namespace arena

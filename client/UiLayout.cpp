/*
 * Turns the object tree into a flat list of screen elements with window rectangles, and finds
 * which of them a point hits. LayoutScreen starts a Builder at the root objects; Visit works in
 * canvas units, places a child relative to its parent's centre, and converts to window pixels when
 * it stores an element. Alpha and frame travel down by value, so a branch does not affect its
 * siblings. HitTest relies on the resulting order, parents first, by searching from the back.
 */
#include "client/UiLayout.h"

#include <algorithm>

#include "client/RichText.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"

namespace arena {

namespace {

struct Frame {
  float cx, cy, w, h;  // canvas units, centre origin, y up
};

// Canvas size of an element that leaves sizeDelta at zero.
Vector3 NaturalSize(WidgetKind kind, const UiElement& e, const Frame& parent,
                    const MeasureText& measure) {
  switch (kind) {
    case WidgetKind::Button:
      return {200, 44, 0};
    case WidgetKind::Toggle:
      return {220, 40, 0};
    case WidgetKind::Dropdown:
      return {240, 44, 0};
    case WidgetKind::InputField:
      return {320, 48, 0};
    case WidgetKind::Image:
      return {100, 100, 0};
    case WidgetKind::Label: {
      // A missing measure function counts as zero size, so the label is then 8 by 28.
      Vector3 m = measure ? measure(PlainText(e.label->text), kDefaultFontSize) : Vector3{};
      return {m.x + 8, std::max(m.y, kDefaultFontSize) + 4, 0};
    }
    case WidgetKind::Panel:
      break;
  }
  return {parent.w, parent.h, 0};
}

// One enabled group on the object or above it with blocksRaycasts off is enough to let presses
// through; disabled groups do not count.
bool GroupsBlockRaycasts(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (g->enabled() && !g->blocksRaycasts) return false;
    }
  }
  return true;
}

struct Builder {
  const MeasureText& measure;
  CanvasFit fit;
  std::vector<UiElement> out;

  // `inScreen`: a parent has a RectTransform, so a caption or picture without one of its own
  // fills the parent's rectangle.
  void Visit(GameObject& object, const Frame& parent, float alpha, bool inScreen) {
    // Returns before the children, so an inactive object hides its whole subtree.
    if (!object.activeSelf()) return;
    for (CanvasGroup* g : object.GetComponents<CanvasGroup>()) {
      if (g->enabled()) alpha *= Clamp01(g->alpha);
    }
    Frame frame = parent;
    auto* rect = object.GetComponent<RectTransform>();
    // Widgets want a place of their own; only captions and pictures borrow their parent's.
    bool visual =
        (object.GetComponent<TextLabel>() != nullptr || object.GetComponent<Image>() != nullptr) &&
        object.GetComponent<Selectable>() == nullptr;
    if (rect != nullptr || (inScreen && visual)) {
      UiElement e;
      e.object = &object;
      e.alpha = alpha;
      auto* label = object.GetComponent<TextLabel>();
      auto* image = object.GetComponent<Image>();
      e.label = label != nullptr && label->enabled() ? label : nullptr;
      e.image = image != nullptr && image->enabled() ? image : nullptr;
      // The first enabled widget decides the kind, ahead of image and label. A disabled one falls
      // through, so a switched-off button with a picture becomes an Image.
      if (auto* b = object.GetComponent<Button>(); b != nullptr && b->enabled()) {
        e.kind = WidgetKind::Button, e.widget = b;
      } else if (auto* t = object.GetComponent<Toggle>(); t != nullptr && t->enabled()) {
        e.kind = WidgetKind::Toggle, e.widget = t;
      } else if (auto* d = object.GetComponent<Dropdown>(); d != nullptr && d->enabled()) {
        e.kind = WidgetKind::Dropdown, e.widget = d;
      } else if (auto* f = object.GetComponent<InputField>(); f != nullptr && f->enabled()) {
        e.kind = WidgetKind::InputField, e.widget = f;
      } else if (e.image != nullptr) {
        e.kind = WidgetKind::Image;
      } else if (e.label != nullptr) {
        e.kind = WidgetKind::Label;
      }
      if (rect != nullptr) {
        Vector3 size = rect->sizeDelta;
        Vector3 natural = NaturalSize(e.kind, e, parent, measure);
        // Each axis falls back on its own, so a fixed width can go with a natural height.
        if (size.x <= 0) size.x = natural.x;
        if (size.y <= 0) size.y = natural.y;
        frame = {parent.cx + rect->anchoredPosition.x, parent.cy + rect->anchoredPosition.y, size.x,
                 size.y};
      }
      // Canvas y points up, so the top edge in the window comes from cy + h / 2: centre (-250, 60)
      // and size 200 x 50 at scale 1 give x 290, y 275.
      e.rect = {fit.ToWindowX(frame.cx - frame.w / 2), fit.ToWindowY(frame.cy + frame.h / 2),
                frame.w * fit.scale, frame.h * fit.scale};
      // A label with a set height gets 70% of it as font size: 40 gives 28, while 10 gives the
      // minimum of 12.
      float canvasFont = rect != nullptr && rect->sizeDelta.y > 0 && e.kind == WidgetKind::Label
                             ? std::clamp(rect->sizeDelta.y * 0.7f, 12.0f, 96.0f)
                             : kDefaultFontSize;
      e.fontSize = canvasFont * fit.scale;
      e.raycastTarget = (e.widget != nullptr || e.image != nullptr) && GroupsBlockRaycasts(object);
      out.push_back(e);
    }
    for (GameObject* child : object.children()) {
      Visit(*child, frame, alpha, inScreen || rect != nullptr);
    }
  }
};

}  // namespace

CanvasFit CanvasFit::For(float windowWidth, float windowHeight) {
  CanvasFit f;
  // The tighter side sets the scale: 1000 x 720 gives min(0.78125, 1), so offsetX is 0 and offsetY
  // is (720 - 562.5) / 2 = 78.75.
  f.scale = std::min(windowWidth / kCanvasWidth, windowHeight / kCanvasHeight);
  f.offsetX = (windowWidth - kCanvasWidth * f.scale) / 2;
  f.offsetY = (windowHeight - kCanvasHeight * f.scale) / 2;
  return f;
}

std::vector<UiElement> LayoutScreen(const Engine& engine, float windowWidth, float windowHeight,
                                    const MeasureText& measure) {
  Builder b{measure, CanvasFit::For(windowWidth, windowHeight), {}};
  Frame canvas{0, 0, kCanvasWidth, kCanvasHeight};
  for (GameObject* o : engine.AllObjects()) {
    // Only roots start here; Visit reaches their descendants, which would otherwise be laid out
    // twice.
    if (o->parent() == nullptr && !o->IsPendingDestroy()) b.Visit(*o, canvas, 1, false);
  }
  // A member is not moved out on return by itself; without std::move the list would be copied.
  return std::move(b.out);
}

bool IsScreenObject(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o->GetComponent<RectTransform>() != nullptr) return true;
  }
  return false;
}

const UiElement* HitTest(const std::vector<UiElement>& elements, float x, float y) {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    // The pointer leads into the caller's vector and is valid only while that vector is unchanged.
    if (it->raycastTarget && it->rect.Contains(x, y)) return &*it;
  }
  return nullptr;
}

}  // namespace arena

/*
 * Draws the user interface into an ImGui draw list: laid-out screen elements, a dropdown's rows,
 * labels and bars over world objects, on-screen controls and toasts. What is added later covers
 * what came before, so the order of calls and loops decides what lies on top. Apart from the
 * dropdown rows, each pass also appends what it placed to a report, with kind, name, rectangle,
 * text and colour. Sizes and text both come from font_, which must be set before drawing.
 */
#include "client/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <map>

#include "client/RichText.h"
#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Platform.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"

namespace arena {

namespace {

ImU32 Rgba(const Color& c, float alpha = 1) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a * alpha)));
}

// Leaves alpha alone. A factor above 1 can push a channel past 1, which Rgba cuts back: 0.95 *
// 1.15 gives 1.0925, drawn as 1.
Color Scaled(const Color& c, float f) {
  return {c.r * f, c.g * f, c.b * f, c.a};
}

constexpr Color kButtonColor{0.2f, 0.42f, 0.82f, 1};
constexpr Color kFieldEdge{0.1f, 0.12f, 0.18f, 1};
constexpr Color kDark{0.08f, 0.09f, 0.12f, 0.85f};
constexpr float kToastSeconds = 2.0f, kLongToastSeconds = 3.5f;

const char* KindName(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Panel:
      return "panel";
    case WidgetKind::Label:
      return "label";
    case WidgetKind::Image:
      return "image";
    case WidgetKind::Button:
      return "button";
    case WidgetKind::Toggle:
      return "toggle";
    case WidgetKind::Dropdown:
      return "dropdown";
    case WidgetKind::InputField:
      return "inputfield";
  }
  return "panel";
}

// Under the scene's root object "Canvas": meant for the screen, whether or not it has a
// RectTransform.
bool OnCanvas(const GameObject& object) {
  const GameObject* root = &object;
  while (root->parent() != nullptr) root = root->parent();
  return root->name() == "Canvas";
}

}  // namespace

// Markup is removed first, so the size fits what Text draws; the wrap width of 0 means lines are
// not broken to fit.
Vector3 UiPainter::Measure(const std::string& text, float fontSize) const {
  ImVec2 size = font_->CalcTextSizeA(fontSize, FLT_MAX, 0, PlainText(text).c_str());
  return {size.x, size.y, 0};
}

void UiPainter::Text(ImDrawList& list, float x, float y, float fontSize, const std::string& text,
                     const Color& base, float alpha) const {
  for (const TextRun& run : ParseRichText(text, base)) {
    const char* begin = run.text.c_str();
    const char* end = begin + run.text.size();
    list.AddText(font_, fontSize, ImVec2(x, y), Rgba(run.color, alpha), begin, end);
    // Each coloured run starts where the previous one ended, so the runs read as one line.
    x += font_->CalcTextSizeA(fontSize, FLT_MAX, 0, begin, end).x;
  }
}

void UiPainter::CenteredText(ImDrawList& list, float x, float y, float fontSize,
                             const std::string& text, const Color& base, float alpha,
                             bool shadow) const {
  Vector3 size = Measure(text, fontSize);
  float left = x - size.x / 2, top = y - size.y / 2;
  if (shadow) {
    std::string plain = PlainText(text);
    // Four dark copies, each shifted 1.5 pixels to one side, form an outline. They use the plain
    // text, so markup colours cannot tint them, and are drawn first so that the coloured text lies
    // on top.
    for (auto [dx, dy] : {std::pair{-1.5f, 0.f}, {1.5f, 0.f}, {0.f, -1.5f}, {0.f, 1.5f}}) {
      list.AddText(font_, fontSize, ImVec2(left + dx, top + dy), Rgba(Color::Black(), alpha * 0.7f),
                   plain.c_str());
    }
  }
  Text(list, left, top, fontSize, text, base, alpha);
}

void UiPainter::Screen(ImDrawList& list, const std::vector<UiElement>& elements,
                       const WidgetFocus& focus, std::vector<DrawnItem>& report) const {
  for (const UiElement& e : elements) {
    const ScreenRect& r = e.rect;
    ImVec2 a(r.x, r.y), b(r.x + r.w, r.y + r.h);
    float alpha = e.alpha;
    float rounding = std::min(r.h * 0.2f, 10.0f);
    bool interactable = e.widget != nullptr && e.widget->IsInteractable();
    // Pressed wins over hovered. An element with no widget matches a null focus pointer and would
    // get 0.75 here, so shade may only be used where there is a widget.
    float shade = e.widget == focus.pressed ? 0.75f : e.widget == focus.hovered ? 1.15f : 1.0f;
    if (e.widget != nullptr && !interactable) alpha *= 0.55f;
    std::string shown;
    Color reportColor = e.image ? e.image->color : Color::Clear();

    // An input field paints its own background below, so its image is skipped.
    if (e.image != nullptr && e.kind != WidgetKind::InputField) {
      // An untinted button picture (the client has no sprite pictures) gets the button colour,
      // so its white caption stays readable.
      Color tint = e.kind == WidgetKind::Button && e.image->color == Color::White()
                       ? kButtonColor
                       : e.image->color;
      Color c = e.widget != nullptr ? Scaled(tint, shade) : tint;
      if (e.kind == WidgetKind::Button) reportColor = tint;
      // The picture is cut from the right: a fill of 0.25 on a 200 pixel wide bar draws 50 pixels,
      // and at 0 nothing is added.
      float fill = e.image->fillAmount();
      if (fill > 0) {
        list.AddRectFilled(a, ImVec2(r.x + r.w * fill, r.y + r.h), Rgba(c, alpha),
                           e.widget != nullptr ? rounding : 0);
      }
    }
    switch (e.kind) {
      case WidgetKind::Button:
        if (e.image == nullptr) {
          list.AddRectFilled(a, b, Rgba(Scaled(kButtonColor, shade), alpha), rounding);
          reportColor = kButtonColor;
        }
        list.AddRect(a, b, Rgba(Color(1, 1, 1, 0.35f), alpha), rounding, 0, 1.5f);
        break;
      case WidgetKind::Toggle: {
        // The casts in this switch rely on LayoutScreen setting kind and widget together.
        auto* t = static_cast<const Toggle*>(e.widget);
        // A 40 pixel high toggle gets a 28 pixel box with a margin of 6, and the tick is inset by
        // 5.6 on each side.
        float box = r.h * 0.7f, pad = (r.h - box) / 2;
        ImVec2 ba(r.x + pad, r.y + pad), bb(r.x + pad + box, r.y + pad + box);
        list.AddRectFilled(ba, bb, Rgba(Color(0.95f, 0.95f, 0.97f, 1), alpha), 4);
        if (t->isOn()) {
          list.AddRectFilled(ImVec2(ba.x + box * 0.2f, ba.y + box * 0.2f),
                             ImVec2(bb.x - box * 0.2f, bb.y - box * 0.2f),
                             Rgba(Color(0.15f, 0.7f, 0.3f, 1), alpha), 3);
        }
        if (e.label != nullptr) {
          Text(list, bb.x + pad * 2, r.y + (r.h - e.fontSize) / 2, e.fontSize, e.label->text,
               e.label->color, alpha);
        }
        shown = t->isOn() ? "on" : "off";
        break;
      }
      case WidgetKind::Dropdown: {
        auto* d = static_cast<const Dropdown*>(e.widget);
        list.AddRectFilled(a, b, Rgba(Scaled(Color(0.93f, 0.94f, 0.96f, 1), shade), alpha), 6);
        list.AddRect(a, b, Rgba(kFieldEdge, alpha), 6, 0, 1.5f);
        // A value outside the options leaves the text empty instead of indexing past the list.
        if (d->value() >= 0 && d->value() < static_cast<int>(d->options.size())) {
          shown = d->options[static_cast<std::size_t>(d->value())];
        }
        // The font is held to 60% of the height so that it fits a low box: 20 pixels high allows
        // 12.
        float fs = std::min(e.fontSize, r.h * 0.6f);
        Text(list, r.x + 10, r.y + (r.h - fs) / 2, fs, shown, Color(0.1f, 0.1f, 0.12f, 1), alpha);
        float s = r.h * 0.18f, cx = r.x + r.w - r.h * 0.45f, cy = r.y + r.h / 2;
        list.AddTriangleFilled(ImVec2(cx - s, cy - s * 0.5f), ImVec2(cx + s, cy - s * 0.5f),
                               ImVec2(cx, cy + s * 0.7f), Rgba(kFieldEdge, alpha));
        break;
      }
      case WidgetKind::InputField: {
        auto* f = static_cast<const InputField*>(e.widget);
        list.AddRectFilled(a, b, Rgba(f->backgroundColor, alpha), 6);
        bool typing = f == focus.typing;
        list.AddRect(a, b, Rgba(typing ? Color(1, 0.8f, 0.2f, 1) : kFieldEdge, alpha), 6, 0,
                     typing ? 2.5f : 1.5f);
        float fs = std::min(e.fontSize, r.h * 0.6f);
        float ty = r.y + (r.h - fs) / 2;
        if (f->text().empty()) {
          Text(list, r.x + 10, ty, fs, f->placeholder, Color(0.5f, 0.5f, 0.55f, 1), alpha);
        } else {
          Color ink = e.label != nullptr ? e.label->color : Color(0.08f, 0.08f, 0.1f, 1);
          // White ink on a white field could not be read, so that pair falls back to dark ink.
          if (ink == Color::White() && f->backgroundColor == Color::White()) {
            ink = Color(0.08f, 0.08f, 0.1f, 1);
          }
          // Text longer than the field is cut at its edges. The clip must be popped again, or it
          // would apply to later elements.
          list.PushClipRect(a, b, true);
          Text(list, r.x + 10, ty, fs, f->text(), ink, alpha);
          list.PopClipRect();
        }
        if (typing && focus.caretOn) {
          // The caret stands after the whole text, so it needs the same left margin of 10 and the
          // same font size.
          float cx = r.x + 10 + Measure(f->text(), fs).x + 1;
          list.AddLine(ImVec2(cx, ty), ImVec2(cx, ty + fs), Rgba(Color::Black(), alpha), 2);
        }
        shown = f->text();
        break;
      }
      default:
        break;
    }
    // The three excluded kinds have handled their own text above; for the rest the label is
    // centred, be it a button's or a picture's caption.
    if (e.label != nullptr && e.kind != WidgetKind::Toggle && e.kind != WidgetKind::InputField &&
        e.kind != WidgetKind::Dropdown) {
      CenteredText(list, r.centerX(), r.centerY(), e.fontSize, e.label->text, e.label->color, alpha,
                   false);
      shown = PlainText(e.label->text);
      if (e.kind == WidgetKind::Label) reportColor = e.label->color;
    }
    // Reported even when nothing was drawn, as for a bare panel, so the report gets one entry per
    // element in the same order.
    report.push_back({KindName(e.kind), e.object->name(), r, shown, reportColor});
  }
}

// Row 0 starts at the lower edge of the closed box: with y 100 and height 44 the rows begin at
// 144, 188 and so on. A count of 0 gives no rows.
std::vector<ScreenRect> UiPainter::DropdownRows(const UiElement& element, std::size_t count) {
  std::vector<ScreenRect> rows;
  const ScreenRect& r = element.rect;
  for (std::size_t i = 0; i < count; ++i) {
    rows.push_back({r.x, r.y + r.h * static_cast<float>(i + 1), r.w, r.h});
  }
  return rows;
}

// The element must be a dropdown, since its widget is cast without a check. Rows are drawn opaque
// whatever the element's alpha.
void UiPainter::DropdownList(ImDrawList& list, const UiElement& element) const {
  auto* d = static_cast<const Dropdown*>(element.widget);
  std::vector<ScreenRect> rows = DropdownRows(element, d->options.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ScreenRect& r = rows[i];
    bool selected = static_cast<int>(i) == d->value();
    list.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h),
                       Rgba(selected ? Color(0.8f, 0.87f, 1, 1) : Color(0.97f, 0.97f, 0.98f, 1)));
    list.AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), Rgba(kFieldEdge, 0.4f));
    float fs = std::min(element.fontSize, r.h * 0.6f);
    Text(list, r.x + 10, r.y + (r.h - fs) / 2, fs, d->options[i], Color(0.1f, 0.1f, 0.12f, 1), 1);
  }
}

// Works in passes: the first draws canvas labels that have no place of their own and collects the
// world objects with their window positions, then bars and texts are drawn from that list.
void UiPainter::World(ImDrawList& list, const Engine& engine, const SceneRenderer& view,
                      float scale, std::vector<DrawnItem>& report) const {
  struct Mark {
    float depth;
    GameObject* object;
    float x, y;
  };
  std::vector<Mark> marks;
  float statusY = 12 * scale;
  for (GameObject* o : engine.AllObjects()) {
    if (o->IsPendingDestroy() || !o->activeInHierarchy()) continue;
    // Objects with a RectTransform on or above them belong to the layout and are drawn by Screen;
    // without this test they would appear twice.
    if (IsScreenObject(*o)) continue;
    auto* label = o->GetComponent<TextLabel>();
    auto* image = o->GetComponent<Image>();
    bool shows = (label != nullptr && label->enabled()) || (image != nullptr && image->enabled());
    if (!shows) continue;
    if (OnCanvas(*o)) {
      // A screen label that was given no place: stacked in the top-left corner, so what it
      // says (a ping, a room number) is still read. Its widgets' input names are on the
      // client's own on-screen controls.
      if (label == nullptr || !label->enabled() || label->text.empty() ||
          o->GetComponent<Selectable>() != nullptr) {
        continue;
      }
      float fs = 18 * scale;
      Vector3 size = Measure(label->text, fs);
      ScreenRect r{12 * scale, statusY, size.x, size.y};
      CenteredText(list, r.centerX(), r.centerY(), fs, label->text, label->color, 1, true);
      report.push_back({"status-label", o->name(), r, PlainText(label->text), label->color});
      statusY += size.y + 4 * scale;
      continue;
    }
    float x, y, depth;
    // Project fails for points behind the camera or when there is no camera, and such objects get
    // no mark.
    if (view.Project(o->transform().position(), x, y, depth)) marks.push_back({depth, o, x, y});
  }
  // Farthest first, so nearer marks are painted over more distant ones.
  std::sort(marks.begin(), marks.end(),
            [](const Mark& a, const Mark& b) { return a.depth > b.depth; });
  // Labels that share one spot in the world (a panel of texts on one object) are stacked so each
  // reads, and a text already shown there is not drawn twice.
  std::map<std::pair<int, int>, std::vector<std::string>> spots;
  // Bars first, then texts, so a name or a number is never hidden under a bar.
  for (const Mark& m : marks) {
    auto* image = m.object->GetComponent<Image>();
    if (image != nullptr && image->enabled()) {
      float w = 90 * scale, h = 11 * scale;
      ScreenRect r{m.x - w / 2, m.y - h / 2, w, h};
      list.AddRectFilled(ImVec2(r.x - 2, r.y - 2), ImVec2(r.x + w + 2, r.y + h + 2), Rgba(kDark),
                         3);
      list.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + w * image->fillAmount(), r.y + h),
                         Rgba(image->color), 2);
      report.push_back({"world-bar", m.object->name(), r, {}, image->color});
    }
  }
  for (const Mark& m : marks) {
    auto* label = m.object->GetComponent<TextLabel>();
    if (label != nullptr && label->enabled() && !label->text.empty()) {
      float fs = 22 * scale;
      Vector3 size = Measure(label->text, fs);
      // The key drops fractions, so marks at (100.2, 50.7) and (100.9, 50.1) share the spot (100,
      // 50).
      auto& shown = spots[{static_cast<int>(m.x), static_cast<int>(m.y)}];
      if (std::find(shown.begin(), shown.end(), label->text) != shown.end()) continue;
      // At scale 1 with texts 22 high, the third text at a spot is drawn 2 * 24 = 48 pixels below
      // its mark.
      float y = m.y + static_cast<float>(shown.size()) * (size.y + 2 * scale);
      shown.push_back(label->text);
      CenteredText(list, m.x, y, fs, label->text, label->color, 1, true);
      report.push_back({"world-label",
                        m.object->name(),
                        {m.x - size.x / 2, y - size.y / 2, size.x, size.y},
                        PlainText(label->text),
                        label->color});
    }
  }
}

void UiPainter::Controls(ImDrawList& list, const ControlMapper& controls, float scale,
                         std::vector<DrawnItem>& report) const {
  if (!controls.controlsShown()) return;
  float jx = controls.joystickX(), jy = controls.joystickY(), jr = controls.joystickRadius();
  list.AddCircleFilled(ImVec2(jx, jy), jr, Rgba(Color(0, 0, 0, 0.28f)), 48);
  list.AddCircle(ImVec2(jx, jy), jr, Rgba(Color(1, 1, 1, 0.6f)), 48, 3);
  // Deflection counts up as positive while window y grows downwards, hence the minus for ky. At
  // full deflection the knob's centre lies on the rim.
  float kx = jx + controls.joystickDeflectionX() * jr,
        ky = jy - controls.joystickDeflectionY() * jr;
  list.AddCircleFilled(ImVec2(kx, ky), jr * 0.42f, Rgba(Color(1, 1, 1, 0.75f)), 32);
  report.push_back({"control", "Joystick", {jx - jr, jy - jr, 2 * jr, 2 * jr}, {}, {}});
  for (const ControlMapper::ScreenButton& b : controls.screenButtons()) {
    if (b.hidden) continue;
    Color fill = b.name == "Red"    ? Color(0.9f, 0.15f, 0.15f, 0.85f)
                 : b.name == "Blue" ? Color(0.15f, 0.35f, 0.95f, 0.85f)
                                    : Color(0.1f, 0.1f, 0.14f, 0.55f);
    // Scaled keeps alpha, so the higher opacity of a held button is set after it.
    if (b.held) fill = Scaled(fill, 0.7f), fill.a = 0.95f;
    list.AddCircleFilled(ImVec2(b.x, b.y), b.radius, Rgba(fill), 40);
    list.AddCircle(ImVec2(b.x, b.y), b.radius, Rgba(Color(1, 1, 1, 0.7f)), 40, 2);
    // Long names shrink to fit the circle: radius 40 and 8 letters give 64 / 8 * 1.9 = 15.2, while
    // 3 letters reach the cap of 18 at scale 1. Counting at least one letter avoids dividing by
    // zero for an empty name.
    float fs =
        std::min(18 * scale, b.radius * 2 * 0.8f / std::max<std::size_t>(b.name.size(), 1) * 1.9f);
    CenteredText(list, b.x, b.y, fs, b.name, Color::White(), 1, false);
    report.push_back({"control",
                      b.name,
                      {b.x - b.radius, b.y - b.radius, 2 * b.radius, 2 * b.radius},
                      b.name,
                      fill});
  }
}

void UiPainter::Toasts(ImDrawList& list, Engine& engine, float width, float height, float scale,
                       std::vector<DrawnItem>& report) const {
  // The bottom edge of the next toast. The list is walked from its end, so the last entry sits
  // lowest and earlier ones stack above it.
  float y = height - 120 * scale;
  const auto& toasts = engine.platform().toasts();
  for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
    double age = engine.time() - it->shownAt;
    // Expired entries are skipped, not removed, and take no room in the stack; the same goes for
    // one stamped later than the current time.
    if (age < 0 || age > (it->longDuration ? kLongToastSeconds : kToastSeconds)) continue;
    float fs = 22 * scale;
    Vector3 size = Measure(it->message, fs);
    float w = size.x + 40 * scale, h = size.y + 20 * scale;
    ScreenRect r{(width - w) / 2, y - h, w, h};
    list.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + w, r.y + h), Rgba(kDark), h / 2);
    CenteredText(list, r.centerX(), r.centerY(), fs, it->message, Color::White(), 1, false);
    report.push_back({"toast", {}, r, PlainText(it->message), Color::White()});
    // At scale 1 in a 720 high window the first bottom edge is 600, and a 42 high toast puts the
    // next at 550.
    y -= h + 8 * scale;
  }
}

}  // namespace arena

#pragma once
// Draws the scene's screen elements, world labels and bars, the on-screen controls, toasts and
// the frame-time line with Dear ImGui's draw lists, in the order given (later on top).

#include <string>
#include <vector>

#include "client/ControlMapper.h"
#include "client/SceneRenderer.h"
#include "client/UiLayout.h"

struct ImDrawList;
struct ImFont;

namespace arena {

class Engine;
class Dropdown;
class InputField;
class Selectable;

// One thing drawn this frame, where it went: for tests and for the layout dump.
struct DrawnItem {
  std::string kind;  // "label", "image", "button", ..., "world-label", "world-bar", "object",
                     // "control", "toast"
  std::string name;  // the object's name, or the control's input name
  ScreenRect rect;
  std::string text;  // shown text without markup
  Color color;
};

// What the player is doing with the widgets this frame, for highlights.
struct WidgetFocus {
  const Selectable* pressed = nullptr;
  const Selectable* hovered = nullptr;
  const InputField* typing = nullptr;
  const Dropdown* open = nullptr;
  bool caretOn = true;
};

class UiPainter {
 public:
  explicit UiPainter(ImFont* font) : font_(font) {}

  Vector3 Measure(const std::string& text, float fontSize) const;
  // Draws marked-up text with its top-left at (x, y).
  void Text(ImDrawList& list, float x, float y, float fontSize, const std::string& text,
            const Color& base, float alpha) const;
  // Draws marked-up text centred on (x, y), with a dark edge so it reads over the 3D view.
  void CenteredText(ImDrawList& list, float x, float y, float fontSize, const std::string& text,
                    const Color& base, float alpha, bool shadow) const;

  void Screen(ImDrawList& list, const std::vector<UiElement>& elements, const WidgetFocus& focus,
              std::vector<DrawnItem>& report) const;
  // The open drop-down's option rows (drawn last, over everything else).
  static std::vector<ScreenRect> DropdownRows(const UiElement& element, std::size_t count);
  void DropdownList(ImDrawList& list, const UiElement& element) const;
  // Labels and bars of objects without a RectTransform, over their objects, far ones first.
  void World(ImDrawList& list, const Engine& engine, const SceneRenderer& view, float scale,
             std::vector<DrawnItem>& report) const;
  void Controls(ImDrawList& list, const ControlMapper& controls, float scale,
                std::vector<DrawnItem>& report) const;
  void Toasts(ImDrawList& list, Engine& engine, float width, float height, float scale,
              std::vector<DrawnItem>& report) const;

 private:
  ImFont* font_;
};

}  // namespace arena

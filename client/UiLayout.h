#pragma once
// Where the scene's screen elements go: every active object with a RectTransform becomes one
// element, placed on the reference canvas (see RectTransform) and scaled into the window. Elements
// come in drawing order, parents before children, so a later element lies on top. A caption or
// picture without a RectTransform of its own under one that has it fills its parent's rectangle.
// Objects with a text label or image and no RectTransform above them are world elements, drawn
// over the object's position in the 3D view (name tags, health bars, floating numbers).

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace arena {

class Engine;
class GameObject;
class TextLabel;
class Image;
class Selectable;

inline constexpr float kCanvasWidth = 1280;
inline constexpr float kCanvasHeight = 720;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels, top-left origin
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  float centerX() const { return x + w / 2; }
  float centerY() const { return y + h / 2; }
};

// The canvas inside a window: uniformly scaled to fit and centred.
struct CanvasFit {
  float scale = 1, offsetX = 0, offsetY = 0;
  static CanvasFit For(float windowWidth, float windowHeight);
  // Canvas point (centre origin, y up) to window pixels.
  float ToWindowX(float canvasX) const { return offsetX + (canvasX + kCanvasWidth / 2) * scale; }
  float ToWindowY(float canvasY) const { return offsetY + (kCanvasHeight / 2 - canvasY) * scale; }
};

enum class WidgetKind { Panel, Label, Image, Button, Toggle, Dropdown, InputField };

struct UiElement {
  GameObject* object = nullptr;  // valid for the frame the layout was built in
  WidgetKind kind = WidgetKind::Panel;
  ScreenRect rect;
  float alpha = 1;     // product of the canvas groups above
  float fontSize = 0;  // window pixels, for the element's label
  // The element catches pointer presses (widgets and images), so what lies below does not.
  bool raycastTarget = false;
  TextLabel* label = nullptr;  // on the object itself
  Image* image = nullptr;
  Selectable* widget = nullptr;
};

// Measures a line of text (markup removed) at a font size in pixels: width, height.
using MeasureText = std::function<Vector3(const std::string& text, float fontSize)>;

std::vector<UiElement> LayoutScreen(const Engine& engine, float windowWidth, float windowHeight,
                                    const MeasureText& measure);

// True when the object or a parent has a RectTransform: it belongs to the screen, not the world.
bool IsScreenObject(const GameObject& object);

// The topmost raycast target under a window point, or null.
const UiElement* HitTest(const std::vector<UiElement>& elements, float x, float y);

// Default font size on the canvas, before scaling.
inline constexpr float kDefaultFontSize = 24;

}  // namespace arena

/*
 * Collects key and pointer events between frames and turns them into axis values and button
 * presses for the engine. The event calls only update state and queue button names; Apply hands
 * the result to Input and empties the queues, so it runs once per engine frame. Layout places the
 * controls in window pixels, which the hit tests and stick arithmetic share. A pointer keeps the
 * role it got on going down until it is lifted.
 */
#include "client/ControlMapper.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Math.h"

namespace arena {

namespace {

// On-screen controls on the reference canvas (centre origin, y up).
constexpr float kJoystickX = -470, kJoystickY = -190, kJoystickRadius = 110;
constexpr float kButtonRadius = 46, kButtonSpacing = 108;
constexpr float kButtonsRightX = 560, kButtonsBottomY = -250;
constexpr int kButtonsPerRow = 3;
constexpr int kMaxButtonRows = 5;  // past these a button takes its slot even over a widget
constexpr float kTeamButtonY = 200, kTeamButtonRadius = 52;
// A press a little outside the joystick's ring still grabs it.
constexpr float kJoystickGrab = 1.4f;

}  // namespace

ControlMapper::ControlMapper(ControlSettings settings) : settings_(std::move(settings)) {
  for (const ButtonBinding& b : settings_.buttons) {
    for (const KeyName& k : b.keys) keyButtons_[k] = b.button;
  }
  Layout(kCanvasWidth, kCanvasHeight);
}

void ControlMapper::KeyDown(const KeyName& key) {
  // Keys without a button are recorded too, because Apply looks the axis keys up in held_.
  if (!held_.insert(key).second) return;
  if (auto it = keyButtons_.find(key); it != keyButtons_.end()) pressed_.push_back(it->second);
}

void ControlMapper::KeyUp(const KeyName& key) {
  if (held_.erase(key) == 0) return;
  if (auto it = keyButtons_.find(key); it != keyButtons_.end()) released_.push_back(it->second);
}

// Works from copies because KeyUp and PointerUp erase from the containers being walked. Going
// through them also queues the button releases and recentres the stick.
void ControlMapper::ReleaseAll() {
  std::set<KeyName> keys = held_;
  for (const KeyName& k : keys) KeyUp(k);
  std::vector<int> ids;
  for (const auto& [id, p] : pointers_) ids.push_back(id);
  for (int id : ids) PointerUp(id);
}

void ControlMapper::Layout(float windowWidth, float windowHeight) {
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  CanvasFit fit = CanvasFit::For(windowWidth, windowHeight);
  joyX_ = fit.ToWindowX(kJoystickX);
  joyY_ = fit.ToWindowY(kJoystickY);
  joyRadius_ = kJoystickRadius * fit.scale;
  std::vector<ScreenButton> laid;
  int slot = 0;
  std::vector<std::string> team;
  for (const std::string& name : settings_.screenButtons) {
    bool held = false;
    // The list is rebuilt here, so a button under a finger gets its held flag back by name.
    for (const ScreenButton& b : buttons_) held = held || (b.name == name && b.held);
    bool hidden = sceneButtons_.count(name) != 0;
    if (name == "Red" || name == "Blue") {
      team.push_back(name);
      laid.push_back({name, 0, 0, kTeamButtonRadius * fit.scale, held, hidden});
      continue;
    }
    // The scene's own buttons leave no gaps among the client's.
    if (hidden) {
      laid.push_back({name, 0, 0, 0, held, true});
      continue;
    }
    // The next slot, right to left and bottom up, that no scene widget covers.
    float x = 0, y = 0, r = kButtonRadius * fit.scale;
    // The slot advances even after a fit, so the next button starts one further on. Slot 4 is
    // column 1, row 1, at canvas (560 - 108, -250 + 108) = (452, -142). From row 5 on, clear is
    // true whatever the widgets cover, which ends the search.
    for (bool clear = false; !clear; ++slot) {
      int col = slot % kButtonsPerRow, row = slot / kButtonsPerRow;
      x = fit.ToWindowX(kButtonsRightX - static_cast<float>(col) * kButtonSpacing);
      y = fit.ToWindowY(kButtonsBottomY + static_cast<float>(row) * kButtonSpacing);
      clear = row >= kMaxButtonRows ||
              std::none_of(sceneRects_.begin(), sceneRects_.end(), [&](const ScreenRect& s) {
                return x + r > s.x && x - r < s.x + s.w && y + r > s.y && y - r < s.y + s.h;
              });
    }
    laid.push_back({name, x, y, r, held, false});
  }
  // The team buttons sit side by side at the top centre, where the team choice is made.
  int t = 0;
  for (ScreenButton& b : laid) {
    if (b.name != "Red" && b.name != "Blue") continue;
    // Centres the row on x = 0: two buttons get -0.5 * 150 = -75 and 75, a single one gets 0.
    float offset = (static_cast<float>(t) - (static_cast<float>(team.size()) - 1) / 2) * 150;
    b.x = fit.ToWindowX(offset);
    b.y = fit.ToWindowY(kTeamButtonY);
    ++t;
  }
  buttons_ = std::move(laid);
}

void ControlMapper::SetSceneButtons(const std::set<std::string>& names,
                                    const std::vector<ScreenRect>& widgets) {
  auto same = [](const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  // Unchanged names and rectangles keep the present layout, so a caller can pass them every frame.
  if (names == sceneButtons_ && widgets.size() == sceneRects_.size() &&
      std::equal(widgets.begin(), widgets.end(), sceneRects_.begin(), same)) {
    return;
  }
  sceneButtons_ = names;
  sceneRects_ = widgets;
  Layout(windowWidth_, windowHeight_);
}

bool ControlMapper::PointerDown(int id, float x, float y) {
  if (!shown_) return false;
  for (ScreenButton& b : buttons_) {
    if (b.hidden) continue;
    if (std::hypot(x - b.x, y - b.y) <= b.radius) {
      b.held = true;
      pressed_.push_back(b.name);
      pointers_[id] = {Role::Button, x, y, b.name};
      return true;
    }
  }
  if (std::hypot(x - joyX_, y - joyY_) <= joyRadius_ * kJoystickGrab) {
    pointers_[id] = {Role::Joystick, x, y, {}};
    UpdateStick();
    return true;
  }
  return false;
}

void ControlMapper::StartLook(int id, float x, float y) {
  if (shown_) pointers_[id] = {Role::Look, x, y, {}};
}

void ControlMapper::PointerMove(int id, float x, float y) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  // Adds up the steps, so several moves before one Apply count in full: x from 600 to 610 to 615
  // gives 15.
  if (p.role == Role::Look) {
    lookDX_ += x - p.x;
    lookDY_ += y - p.y;
  }
  p.x = x;
  p.y = y;
  if (p.role == Role::Joystick) UpdateStick();
}

void ControlMapper::PointerUp(int id) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // Copied because the erase ends the entry. The erase comes before UpdateStick so that the lifted
  // finger no longer counts and the stick returns to 0.
  Pointer p = it->second;
  pointers_.erase(it);
  if (p.role == Role::Joystick) UpdateStick();
  if (p.role == Role::Button) {
    released_.push_back(p.button);
    for (ScreenButton& b : buttons_) {
      if (b.name == p.button) b.held = false;
    }
  }
}

void ControlMapper::UpdateStick() {
  stickX_ = stickY_ = 0;
  for (const auto& [id, p] : pointers_) {
    if (p.role != Role::Joystick) continue;
    // Window y grows downward, so dy is flipped to make up positive. Past the ring both parts are
    // divided by the length: a drag of two radii to the right gives (2, 0), then (1, 0).
    float dx = (p.x - joyX_) / joyRadius_, dy = (joyY_ - p.y) / joyRadius_;
    float length = std::hypot(dx, dy);
    if (length > 1) dx /= length, dy /= length;
    stickX_ = dx;
    stickY_ = dy;
  }
}

void ControlMapper::Apply(Input& input) {
  auto anyHeld = [&](const std::vector<KeyName>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const KeyName& k) { return held_.count(k); });
  };
  bool horizontal = false, vertical = false;
  for (const AxisBinding& a : settings_.axes) {
    float value = (anyHeld(a.positive) ? 1.0f : 0.0f) - (anyHeld(a.negative) ? 1.0f : 0.0f);
    // Keys and stick add up before the clamp: D held with the stick at -0.4 gives 0.6, with 0.5 it
    // gives 1.5, clamped to 1.
    if (a.axis == "Horizontal") value += stickX_, horizontal = true;
    if (a.axis == "Vertical") value += stickY_, vertical = true;
    input.SetAxis(a.axis, Clamp(value, -1, 1));
  }
  if (!horizontal) input.SetAxis("Horizontal", stickX_);
  if (!vertical) input.SetAxis("Vertical", stickY_);
  input.SetAxis("MouseX", lookDX_ * settings_.lookSensitivity);
  input.SetAxis("MouseY", -lookDY_ * settings_.lookSensitivity);
  lookDX_ = lookDY_ = 0;
  // Presses go before releases, so a tap that began and ended since the last Apply arrives in that
  // order.
  for (const std::string& b : pressed_) input.PressButton(b);
  for (const std::string& b : released_) input.ReleaseButton(b);
  pressed_.clear();
  released_.clear();
}

}  // namespace arena

#pragma once
// Turns what the player does with keys, mouse and fingers into the engine's named axes and
// buttons: WASD and the on-screen joystick for "Horizontal"/"Vertical", a right-drag or a drag
// on the free screen for "MouseX"/"MouseY", keys and on-screen buttons for the named buttons.
// Knows nothing of windows: the client hands it key names and pointer positions.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/ControlSettings.h"
#include "client/UiLayout.h"

namespace arena {

class Input;

class ControlMapper {
 public:
  explicit ControlMapper(ControlSettings settings);

  const ControlSettings& settings() const { return settings_; }

  // Keys by their names; repeats of a held key are ignored.
  void KeyDown(const KeyName& key);
  void KeyUp(const KeyName& key);
  // Lets every key go (the window lost focus).
  void ReleaseAll();

  // --- on-screen controls, in window pixels; active only while `SetControlsShown(true)`.
  void SetControlsShown(bool shown) { shown_ = shown; }
  bool controlsShown() const { return shown_; }
  // Lays the joystick and the on-screen buttons out for a window of this size.
  void Layout(float windowWidth, float windowHeight);

  struct ScreenButton {
    std::string name;
    float x, y, radius;  // centre and radius, window pixels
    bool held = false;
    bool hidden = false;  // the scene shows its own button for this name
  };
  // Names whose on-screen buttons the scene draws itself this frame (the client's own for them
  // are hidden and take no presses), and where the scene's widgets are, which the client's
  // buttons keep clear of.
  void SetSceneButtons(const std::set<std::string>& names,
                       const std::vector<ScreenRect>& widgets = {});
  const std::vector<ScreenButton>& screenButtons() const { return buttons_; }
  float joystickX() const { return joyX_; }
  float joystickY() const { return joyY_; }
  float joystickRadius() const { return joyRadius_; }
  // Current joystick deflection, each within -1..1 (y up).
  float joystickDeflectionX() const { return stickX_; }
  float joystickDeflectionY() const { return stickY_; }

  // A pointer (mouse button or finger, by id) goes down. Returns true when an on-screen control
  // took it; otherwise the client may give it to the scene's widgets.
  bool PointerDown(int id, float x, float y);
  // A pointer the scene's widgets did not take becomes a camera drag (in scenes with controls).
  void StartLook(int id, float x, float y);
  void PointerMove(int id, float x, float y);
  void PointerUp(int id);

  // Feeds this frame's values into the engine's input; call once before each engine frame.
  void Apply(Input& input);

 private:
  enum class Role { Joystick, Button, Look };
  struct Pointer {
    Role role;
    float x, y;
    std::string button;
  };
  void UpdateStick();

  ControlSettings settings_;
  std::map<KeyName, std::string> keyButtons_;  // key -> button name
  std::set<KeyName> held_;
  std::vector<std::string> pressed_;   // button names gone down since the last Apply
  std::vector<std::string> released_;  // and gone up
  std::map<int, Pointer> pointers_;
  std::vector<ScreenButton> buttons_;
  bool shown_ = false;
  std::set<std::string> sceneButtons_;
  std::vector<ScreenRect> sceneRects_;
  float windowWidth_ = kCanvasWidth, windowHeight_ = kCanvasHeight;
  float joyX_ = 0, joyY_ = 0, joyRadius_ = 1;
  float stickX_ = 0, stickY_ = 0;
  float lookDX_ = 0, lookDY_ = 0;  // pixels since the last Apply
};

}  // namespace arena

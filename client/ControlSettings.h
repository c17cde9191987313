#pragma once
// The player's control settings: which keys drive which named axes and buttons of the engine's
// input, which buttons the client shows on screen, and the client's own keys. Read from a JSON
// file at start and checked whole, so a typo is reported with what is wrong instead of leaving a
// key silently dead.

#include <optional>
#include <string>
#include <vector>

namespace arena {

// A key on the keyboard by its layout-independent name ("W", "Space", "Left", "F3").
using KeyName = std::string;

struct AxisBinding {
  std::string axis;  // "Horizontal", "Vertical", ...
  std::vector<KeyName> negative;
  std::vector<KeyName> positive;
};

struct ButtonBinding {
  std::string button;  // "Jump", "Attack", ...
  std::vector<KeyName> keys;
};

struct ControlSettings {
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;
  // Buttons drawn on screen in scenes that have controls, in this order.
  std::vector<std::string> screenButtons;
  // Scenes that show the joystick, the on-screen buttons and take camera drags.
  std::vector<std::string> controlScenes;
  KeyName frameTimeKey = "F3";
  KeyName screenshotKey = "F12";
  // Camera-drag axes per window pixel of pointer motion.
  float lookSensitivity = 0.05f;

  // The bindings a new player starts with.
  static ControlSettings Defaults();
  // Checks names and keys; returns the problems found, one line each (empty when valid).
  std::vector<std::string> Validate() const;

  std::string ToJson() const;
  // Parses and validates `text`; on failure returns nothing and sets `error` to every problem.
  static std::optional<ControlSettings> FromJson(const std::string& text, std::string& error);
  // Reads `path`; a missing file gets the defaults written into it for the player to edit.
  static std::optional<ControlSettings> Load(const std::string& path, std::string& error);
};

// True when `key` names a key the client can read.
bool IsKnownKey(const KeyName& key);

}  // namespace arena

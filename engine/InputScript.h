#pragma once
// A headless player: a script of timed input actions fed into an engine's input package by name,
// for tests and simulated players. Times are seconds of game time from the script's start.
//
// Text form, one action a line, '#' starts a comment:
//   0.5 axis Horizontal 1     sets an axis (clamped to -1..1 by the input package)
//   1.0 press Jump            the button goes down and stays held
//   1.2 release Jump
//   2.0 tap Red               goes down for one frame

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

class Input;

struct InputAction {
  enum class Kind { Axis, Press, Release, Tap };
  double time = 0;
  Kind kind = Kind::Tap;
  std::string name;
  float value = 0;  // Axis
};

class InputScript {
 public:
  InputScript() = default;
  explicit InputScript(std::vector<InputAction> actions);

  // Null, with `error` naming the line and what is wrong, unless every line is an action.
  static std::optional<InputScript> Parse(std::string_view text, std::string& error);

  InputScript& Axis(double time, std::string name, float value);
  InputScript& Press(double time, std::string name);
  InputScript& Release(double time, std::string name);
  InputScript& Tap(double time, std::string name);

  // Applies every action due by `seconds` into the script that has not been applied yet, in time
  // order (ties in the order they were given). Call it before the frame that should see them:
  // buttons pressed now read as gone down in the next frame.
  void Feed(Input& input, double seconds);
  bool finished() const { return next_ >= actions_.size(); }
  const std::vector<InputAction>& actions() const { return actions_; }

 private:
  InputScript& Add(InputAction action);
  std::vector<InputAction> actions_;  // kept sorted by time
  std::size_t next_ = 0;
};

}  // namespace arena

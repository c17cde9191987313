#pragma once
// On-screen input: named axes and buttons, fed by a driver (a test, a bot, a keyboard front end).

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace arena {

class Input {
 public:
  // Smoothed value of a named axis (-1..1); 0 for an axis never driven.
  float GetAxis(const std::string& name) const;
  // The driver's value as it is, without smoothing.
  float GetAxisRaw(const std::string& name) const;
  // True during the frame in which the named button went down.
  bool GetButtonDown(const std::string& name) const { return down_.count(name) != 0; }
  // True while the named button is held.
  bool GetButton(const std::string& name) const { return held_.count(name) != 0; }

  // --- driver side
  void SetAxis(const std::string& name, float value);
  // The button goes down: GetButtonDown reads true until the end of the next frame.
  void PressButton(const std::string& name);
  void ReleaseButton(const std::string& name) { held_.erase(name); }
  // Presses and releases: one frame of "went down".
  void TapButton(const std::string& name) {
    PressButton(name);
    ReleaseButton(name);
  }

  // Called by the engine at the end of each frame.
  void EndFrame(float dt);

 private:
  // Every axis ever driven: the driver's value and the smoothed one, found with one look-up.
  struct Axis {
    float raw = 0;
    float smooth = 0;
  };
  std::unordered_map<std::string, Axis> axes_;
  std::unordered_set<std::string> down_;     // visible this frame
  std::unordered_set<std::string> pending_;  // pressed since the frame started
  std::unordered_set<std::string> held_;
  friend class Engine;
  void BeginFrame();
};

}  // namespace arena

#include "engine/Input.h"

#include "engine/Math.h"

namespace arena {

namespace {
// Axis smoothing speed in units per second, so a full swing takes about a tenth of a second.
constexpr float kAxisSensitivity = 10.0f;
}  // namespace

float Input::GetAxis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second.smooth;
}

float Input::GetAxisRaw(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second.raw;
}

void Input::SetAxis(const std::string& name, float value) {
  axes_[name].raw = Clamp(value, -1.0f, 1.0f);
}

void Input::PressButton(const std::string& name) {
  pending_.insert(name);
  held_.insert(name);
}

void Input::BeginFrame() {
  down_ = std::move(pending_);
  pending_.clear();
}

void Input::EndFrame(float dt) {
  down_.clear();
  for (auto& [name, axis] : axes_) {
    axis.smooth = MoveTowards(axis.smooth, axis.raw, kAxisSensitivity * dt);
  }
}

}  // namespace arena

/*
 * Default hooks, enabled state and delayed self-calls of a component. The base hook bodies act as
 * probes: the first call that lands in one sets a flag, and the component is passed over from then
 * on. Delayed calls live in one list shared by the whole engine, so every lookup also matches the
 * target.
 */
#include "engine/Component.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {

void Component::OnPhysicsStep() {
  noPhysicsHook_ = true;
  if (owner_ != nullptr) owner_->engine().StopHooks(*this);
}

void Component::OnFrame() {
  noFrameHook_ = true;
  if (owner_ != nullptr) owner_->engine().StopHooks(*this);
}

void Component::OnTriggerEnter(Collider& /*other*/) {
  noTriggerEnterHook_ = true;
}

void Component::OnTriggerStay(Collider& /*other*/) {
  noTriggerStayHook_ = true;
}

void Component::OnCollisionStay(const Collision& /*collision*/) {
  noCollisionStayHook_ = true;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_ != nullptr) {
    ++owner_->engine().enableStamp_;
    if (enabled) {
      owner_->engine().WakeHooks(*this);
    } else {
      owner_->engine().StopHooks(*this);
    }
  }
  // Before creation or on an inactive object only the flag changes, and no hook runs here.
  if (!created_ || IsPendingDestroy() || !owner_->activeInHierarchy()) return;
  if (enabled && !enableHooked_) {
    // Set before the hook runs, so an OnEnable that disables its own component still gets the
    // matching OnDisable.
    enableHooked_ = true;
    OnEnable();
  } else if (!enabled && enableHooked_) {
    enableHooked_ = false;
    OnDisable();
  }
}

void Component::ScheduleCall(MethodKey key, std::function<void()> call, float seconds) {
  Engine& e = engine();
  double delay = seconds > 0 ? seconds : 0.0;
  // RunDelayedCalls returns early until this time, so it must never be later than a pending call.
  e.earliestCall_ = std::min(e.earliestCall_, e.time_ + delay);
  e.calls_.push_back(
      {e.time_ + delay, e.nextCallSeq_++, Ref<Component>(this), key, std::move(call)});
}

void Component::CancelCalls(MethodKey key) {
  for (auto& c : engine().calls_) {
    // Only marked, as the engine may be running calls from this list; it erases marked entries
    // after its pass.
    if (!c.cancelled && c.key == key && c.target.get() == this) c.cancelled = true;
  }
}

bool Component::HasCalls(MethodKey key) const {
  for (const auto& c : engine().calls_) {
    if (!c.cancelled && c.key == key && c.target.get() == this) return true;
  }
  return false;
}

void Component::CancelAllInvokes() {
  for (auto& c : engine().calls_) {
    if (c.target.get() == this) c.cancelled = true;
  }
}

}  // namespace arena

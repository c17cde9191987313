#include "engine/Animator.h"

#include <algorithm>
#include <numeric>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {

namespace {
// A frame hitch must not spin a short looping clip through thousands of cycles.
constexpr int kMaxCyclesPerFrame = 8;
}  // namespace

Animator::~Animator() = default;

void Animator::Play(const std::string& state) {
  if (history_.size() < kHistoryLength) {
    history_.push_back(state);
  } else {
    history_[historyNext_] = state;
    historyNext_ = (historyNext_ + 1) % kHistoryLength;
  }
  if (lastCount_ == counts_.end() || lastCount_->first != state) {
    lastCount_ = counts_.try_emplace(state, 0).first;
  }
  ++lastCount_->second;
  if (hasStarted_ && state == currentState_) return;
  Start(state);
}

std::deque<std::string> Animator::playedStates() const {
  std::deque<std::string> out(history_.begin() + static_cast<std::ptrdiff_t>(historyNext_),
                              history_.end());
  out.insert(out.end(), history_.begin(),
             history_.begin() + static_cast<std::ptrdiff_t>(historyNext_));
  return out;
}

void Animator::PlayFromStart(const std::string& state) {
  Play(state);
  if (state == currentState_ && stateTime_ > 0) Start(state);
}

void Animator::Start(const std::string& state) {
  currentState_ = state;
  currentClip_ = FindClip(state);
  ++starts_;
  hasStarted_ = true;
  stateTime_ = 0;
  startedFrame_ = engine().frameCount();
  BuildOrder();
  if (isActiveAndEnabled()) FireUntil(0);
}

void Animator::BuildOrder() {
  order_.clear();
  nextEvent_ = 0;
  const AnimationClip* clip = currentClip_;
  if (clip == nullptr) return;
  order_.resize(clip->events.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [clip](std::size_t a, std::size_t b) {
    return clip->events[a].time < clip->events[b].time;
  });
}

void Animator::SetClip(const std::string& state, AnimationClip clip) {
  clips_[state] = std::move(clip);
  if (!hasStarted_ || state != currentState_) return;
  currentClip_ = FindClip(state);
  // The state goes on under its new clip; events it has passed count as fired.
  BuildOrder();
  const AnimationClip& now = clips_[state];
  while (nextEvent_ < order_.size() && now.events[order_[nextEvent_]].time <= stateTime_) {
    ++nextEvent_;
  }
}

const AnimationClip* Animator::FindClip(const std::string& state) const {
  auto it = clips_.find(state);
  return it == clips_.end() ? nullptr : &it->second;
}

bool Animator::stateEnded() const {
  const AnimationClip* clip = hasStarted_ ? currentClip_ : FindClip(currentState_);
  return clip != nullptr && !clip->loop && stateTime_ >= clip->length;
}

int Animator::PlayCount(const std::string& state) const {
  auto it = counts_.find(state);
  return it == counts_.end() ? 0 : it->second;
}

void Animator::OnFrame() {
  if (!hasStarted_ || startedFrame_ == engine().frameCount()) return;
  const AnimationClip* clip = currentClip_;
  float time = stateTime_ + engine().deltaTime() * speed;
  if (clip == nullptr) {
    stateTime_ = time;
    return;
  }
  if (!clip->loop || clip->length <= 0) {
    stateTime_ = std::min(time, std::max(clip->length, 0.0f));
    FireUntil(stateTime_);
    return;
  }
  for (int cycle = 0; time >= clip->length && cycle < kMaxCyclesPerFrame; ++cycle) {
    FireUntil(clip->length);
    time -= clip->length;
    nextEvent_ = 0;
    // An event at 0 belongs to the start of the new cycle.
    FireUntil(0);
  }
  if (time >= clip->length) time = 0;
  stateTime_ = time;
  FireUntil(stateTime_);
}

void Animator::FireUntil(float time) {
  // Events may play another state on this animator; stop once the state changed under us.
  const std::uint64_t start = starts_;
  while (nextEvent_ < order_.size() && start == starts_) {
    const AnimationClip* clip = currentClip_;
    if (clip == nullptr) return;
    const AnimationEvent& event = clip->events[order_[nextEvent_]];
    if (event.time > time) return;
    ++nextEvent_;
    Fire(event);
  }
}

void Animator::Fire(const AnimationEvent& event) {
  switch (event.kind) {
    case AnimationEvent::Kind::Activate:
    case AnimationEvent::Kind::Deactivate:
      if (GameObject* o = event.target.get()) {
        o->SetActive(event.kind == AnimationEvent::Kind::Activate);
      }
      break;
    case AnimationEvent::Kind::Call:
      if (event.call) event.call();
      break;
  }
}

}  // namespace arena

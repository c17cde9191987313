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

void Animator::PlayOther(const std::string& state) {
  FoldRepeats();
  if (!history_.empty() && history_.back().state == state) {
    ++history_.back().plays;
  } else {
    history_.push_back({state, 1});
    lastCount_ = &counts_.try_emplace(state, 0).first->second;
    settled_ = false;
  }
  ++*lastCount_;
  if (historySize_ < kHistoryLength) {
    ++historySize_;
  } else if (--history_.front().plays == 0) {
    history_.pop_front();
  }
  if (settled_) return;
  if (hasStarted_ && state == currentState_) {
    settled_ = true;
    return;
  }
  Start(state);
}

void Animator::PlayFed(const std::string& state, const std::shared_ptr<RepeatFeed>& feed) {
  Play(state);
  // Leaving the feed breaks it, as it must when this is the feed itself: one Repeat() could not
  // stand for two plays.
  if (feed_) LeaveFeed();
  if (!settled_ || state != currentState_) {
    feed->intact_ = false;
    return;
  }
  feed_ = feed;
  feedBase_ = feed->plays_;
}

std::size_t Animator::PendingRepeats() const {
  return repeats_ + (feed_ ? static_cast<std::size_t>(feed_->plays_ - feedBase_) : 0);
}

void Animator::LeaveFeed() {
  repeats_ = PendingRepeats();
  feed_->intact_ = false;
  feed_.reset();
}

void Animator::FoldRepeats() {
  if (feed_) LeaveFeed();
  if (repeats_ == 0) return;
  history_.back().plays += repeats_;
  *lastCount_ += static_cast<int>(repeats_);
  historySize_ += repeats_;
  repeats_ = 0;
  while (historySize_ > kHistoryLength) {
    Run& oldest = history_.front();
    std::size_t drop = std::min(oldest.plays, historySize_ - kHistoryLength);
    oldest.plays -= drop;
    historySize_ -= drop;
    if (oldest.plays == 0) history_.pop_front();
  }
}

std::deque<std::string> Animator::playedStates() const {
  // The uncounted repeats extend the newest run and push as many of the oldest plays out.
  const std::size_t repeats = PendingRepeats();
  std::size_t total = historySize_ + repeats;
  std::size_t skip = total > kHistoryLength ? total - kHistoryLength : 0;
  std::deque<std::string> out;
  for (std::size_t i = 0; i < history_.size(); ++i) {
    const Run& run = history_[i];
    std::size_t plays = run.plays + (i + 1 == history_.size() ? repeats : 0);
    std::size_t dropped = std::min(plays, skip);
    skip -= dropped;
    out.insert(out.end(), plays - dropped, run.state);
  }
  return out;
}

void Animator::PlayFromStart(const std::string& state) {
  Play(state);
  if (state == currentState_ && stateTime_ > 0) Start(state);
}

void Animator::Start(const std::string& state) {
  currentState_ = state;
  auto it = clips_.find(state);
  TakeClip(it == clips_.end() ? nullptr : &it->second);
  ++starts_;
  hasStarted_ = true;
  stateTime_ = 0;
  startedFrame_ = engine().frameCount();
  nextEvent_ = 0;
  if (isActiveAndEnabled()) FireUntil(0);
  // An event at 0 may have played another state, which is then both current and newest.
  settled_ = !history_.empty() && currentState_ == history_.back().state;
}

void Animator::TakeClip(const Clip* entry) {
  currentClip_ = entry == nullptr ? nullptr : &entry->clip;
  order_ = entry == nullptr ? nullptr : &entry->order;
  hasClip_ = entry != nullptr;
  clipLoops_ = entry != nullptr && entry->clip.loop;
  clipLength_ = entry == nullptr ? 0 : entry->clip.length;
  eventCount_ = entry == nullptr ? 0 : entry->order.size();
}

void Animator::SetClip(const std::string& state, AnimationClip clip) {
  Clip& entry = clips_[state];
  entry.clip = std::move(clip);
  // Events by time, ties in list order: sorted once here rather than on every start.
  const std::vector<AnimationEvent>& events = entry.clip.events;
  entry.order.resize(events.size());
  std::iota(entry.order.begin(), entry.order.end(), std::size_t{0});
  std::stable_sort(entry.order.begin(), entry.order.end(), [&events](std::size_t a, std::size_t b) {
    return events[a].time < events[b].time;
  });
  if (!hasStarted_ || state != currentState_) return;
  TakeClip(&entry);
  // The state goes on under its new clip; events it has passed count as fired.
  nextEvent_ = 0;
  while (nextEvent_ < entry.order.size() && events[entry.order[nextEvent_]].time <= stateTime_) {
    ++nextEvent_;
  }
}

const AnimationClip* Animator::FindClip(const std::string& state) const {
  auto it = clips_.find(state);
  return it == clips_.end() ? nullptr : &it->second.clip;
}

bool Animator::stateEnded() const {
  const AnimationClip* clip = hasStarted_ ? currentClip_ : FindClip(currentState_);
  return clip != nullptr && !clip->loop && stateTime_ >= clip->length;
}

int Animator::PlayCount(const std::string& state) const {
  auto it = counts_.find(state);
  if (it == counts_.end()) return 0;
  return it->second + (&it->second == lastCount_ ? static_cast<int>(PendingRepeats()) : 0);
}

void Animator::OnFrame() {
  const Engine& e = engine();
  if (!hasStarted_ || startedFrame_ == e.frameCount()) return;
  float time = stateTime_ + e.deltaTime() * speed;
  if (!hasClip_) {
    stateTime_ = time;
    return;
  }
  if (!clipLoops_ || clipLength_ <= 0) {
    stateTime_ = std::min(time, std::max(clipLength_, 0.0f));
    FireUntil(stateTime_);
    return;
  }
  if (time < clipLength_) {
    stateTime_ = time;
    FireUntil(stateTime_);
    return;
  }
  // A cycle ends: its events may play another state, so the loop keeps to this clip.
  const AnimationClip* clip = currentClip_;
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
  if (nextEvent_ >= eventCount_) return;  // answered without reaching into the clip
  // Events may play another state on this animator; stop once the state changed under us.
  const std::uint64_t start = starts_;
  while (order_ != nullptr && nextEvent_ < order_->size() && start == starts_) {
    const AnimationClip* clip = currentClip_;
    if (clip == nullptr) return;
    const AnimationEvent& event = clip->events[(*order_)[nextEvent_]];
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

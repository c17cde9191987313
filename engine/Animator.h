#pragma once
// Plays animation states by name. Nothing is drawn here: the animator records what it was told
// to play, which is what game code and tests read, and runs the timeline of the state's clip.
//
// A clip gives a state a length, whether it loops, and timed events that scene data sets:
// activate or deactivate an object, or call a method of a component. Events fire while the
// animator is active, as the state's time passes them (an event at 0 fires on the play itself);
// a looping clip fires its events again on every cycle. A state with no clip only records.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace arena {

class GameObject;

struct AnimationEvent {
  enum class Kind { Activate, Deactivate, Call };

  float time = 0;  // seconds into the state
  Kind kind = Kind::Call;
  Ref<GameObject> target;      // Activate, Deactivate
  std::function<void()> call;  // Call

  static AnimationEvent SetActive(float time, Ref<GameObject> target, bool active) {
    return {time, active ? Kind::Activate : Kind::Deactivate, std::move(target), {}};
  }
  // Calls `method` of `component` unless the component is gone by then.
  template <class C>
  static AnimationEvent Call(float time, C& component, void (C::*method)()) {
    Ref<C> ref(component);
    return {time, Kind::Call, {}, [ref, method] {
              if (C* c = ref.get()) (c->*method)();
            }};
  }
};

struct AnimationClip {
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events;  // any order; fired by time, ties in list order
};

// One caller's per-frame plays of one state on several animators, counted in one place: an
// animator fed through Animator::PlayFed takes every Repeat() of its feed as one more play of the
// state it was fed, so the caller touches no animator on a frame that repeats the last.
class RepeatFeed {
 public:
  // False once an animator fed by it left the state it was fed or could not settle on it, or was
  // fed by it twice: Repeat() then no longer stands for a play on each, and the caller feeds
  // them again through a new feed.
  bool intact() const { return intact_; }
  void Repeat() { ++plays_; }

 private:
  friend class Animator;
  std::uint64_t plays_ = 0;
  bool intact_ = true;
};

class Animator : public Component {
 public:
  ~Animator() override;

  // Switches to `state`. Playing the state that is already playing lets it go on, so a caller
  // may play every frame; a different state starts from 0. Recorded whether or not the animator
  // is active; an empty name is a state like any other.
  void Play(const std::string& state) {
    // A repeat of the settled state only counts: per-frame callers make this the common case,
    // and the count touches nothing outside this object. Reads and the next other play take it in.
    if (settled_ && state == currentState_) {
      ++repeats_;
      return;
    }
    PlayOther(state);
  }
  // Play(state); then, while the animator stays on `state`, every feed->Repeat() counts as one
  // more Play(state). An animator follows one feed at a time: another state, or another feed,
  // ends the following and leaves that feed broken.
  void PlayFed(const std::string& state, const std::shared_ptr<RepeatFeed>& feed);
  // Starts `state` from 0 even when it is already playing.
  void PlayFromStart(const std::string& state);

  // Scene data: the clip of a state, replacing any it had.
  void SetClip(const std::string& state, AnimationClip clip);
  const AnimationClip* FindClip(const std::string& state) const;

  const std::string& currentState() const { return currentState_; }
  // Seconds since the current state started (clamped to a one-shot clip's length, wrapped for a
  // looping one).
  float stateTime() const { return stateTime_; }
  // A one-shot clip that has reached its end.
  bool stateEnded() const;
  // The most recent plays, oldest first; callers that play every frame would otherwise grow this
  // without end, so only the last kHistoryLength are kept.
  std::deque<std::string> playedStates() const;
  // Every play of `state` since creation.
  int PlayCount(const std::string& state) const;

  static constexpr std::size_t kHistoryLength = 256;

  float speed = 1;

  void OnFrame() override;

 private:
  // Play of anything but a repeat of the settled state.
  void PlayOther(const std::string& state);
  void Start(const std::string& state);
  // Adds the uncounted repeats to the history and the counts.
  void FoldRepeats();
  // The repeats not yet folded, the feed's included.
  std::size_t PendingRepeats() const;
  // Takes the feed's repeats into repeats_ and stops following it, leaving it broken.
  void LeaveFeed();
  // Fires the current clip's events up to `time` seconds into the state.
  void FireUntil(float time);
  void Fire(const AnimationEvent& event);

  struct Clip;
  // Makes `entry` (null: none) the current state's clip.
  void TakeClip(const Clip* entry);

  // What the per-frame hook and a per-frame repeat read, kept together at the front, with what
  // the hook needs of the current clip copied in, so a frame with no event due reads nothing else.
  // The newest run's state is the current one and has started: a repeat of it has nothing to do.
  bool settled_ = false;
  bool hasStarted_ = false;
  bool hasClip_ = false;  // currentClip_ != nullptr
  bool clipLoops_ = false;
  float clipLength_ = 0;
  float stateTime_ = 0;
  std::uint64_t startedFrame_ = 0;
  std::size_t nextEvent_ = 0;
  std::size_t eventCount_ = 0;  // order_->size(), 0 without a clip
  // Repeats of the settled state not yet added to the newest run, its count and the history's
  // size; only ever non-zero while settled_.
  std::size_t repeats_ = 0;
  // The feed followed, and its count of repeats when it was taken up; only ever set while
  // settled_, its repeats being repeats of the settled state.
  std::shared_ptr<RepeatFeed> feed_;
  std::uint64_t feedBase_ = 0;
  std::string currentState_;
  // The current state's clip, or null; clips live in map nodes, which stay put.
  const AnimationClip* currentClip_ = nullptr;
  const std::vector<std::size_t>* order_ = nullptr;  // the current clip's, in its map node
  std::uint64_t starts_ = 0;  // counts Start calls, so a firing loop sees a state change
  // The last kHistoryLength plays as runs of one state, oldest first. Avatars play the same
  // state frame after frame, so a repeat only bumps the newest run's count.
  struct Run {
    std::string state;
    std::size_t plays = 0;
  };
  std::deque<Run> history_;
  std::size_t historySize_ = 0;  // plays held in history_, at most kHistoryLength
  std::map<std::string, int, std::less<>> counts_;
  // The count of the state played last, which is also the newest run's state.
  int* lastCount_ = nullptr;
  struct Clip {
    AnimationClip clip;
    std::vector<std::size_t> order;  // the clip's events by time
  };
  std::map<std::string, Clip, std::less<>> clips_;
};

}  // namespace arena

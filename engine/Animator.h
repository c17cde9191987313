#pragma once
// Plays animation states by name. Nothing is animated here: the animator records what it was
// told to play, which is what game code and tests read.

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "engine/Component.h"

namespace arena {

class Animator : public Component {
 public:
  ~Animator() override;

  // Switches to `state` (restarting it when it is already playing). Recorded whether or not the
  // animator is active; an empty name is a state like any other.
  void Play(const std::string& state);

  const std::string& currentState() const { return currentState_; }
  // The most recent plays, oldest first; callers that play every frame would otherwise grow this
  // without end, so only the last kHistoryLength are kept.
  const std::deque<std::string>& playedStates() const { return history_; }
  // Every play of `state` since creation.
  int PlayCount(const std::string& state) const;

  static constexpr std::size_t kHistoryLength = 256;

  float speed = 1;

 private:
  std::string currentState_;
  std::deque<std::string> history_;
  std::map<std::string, int, std::less<>> counts_;
};

}  // namespace arena

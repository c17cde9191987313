#include "engine/Animator.h"

namespace arena {

Animator::~Animator() = default;

void Animator::Play(const std::string& state) {
  currentState_ = state;
  history_.push_back(state);
  if (history_.size() > kHistoryLength) history_.pop_front();
  ++counts_[state];
}

int Animator::PlayCount(const std::string& state) const {
  auto it = counts_.find(state);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace arena

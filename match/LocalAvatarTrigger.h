#pragma once
// A trigger volume that invokes a scene-bound action when the local player's avatar walks into
// it, and again every `repeatSeconds` while it stays (0: once per visit). How the scene makes
// phase gates advance and boosters boost.

#include <functional>

#include "engine/Component.h"

namespace arena {

class LocalAvatarTrigger : public Component {
 public:
  std::function<void()> action;
  float repeatSeconds = 0;

  bool avatarInside() const { return inside_; }

  void OnTriggerStay(Collider& other) override;
  void OnFrame() override;
  void OnDisable() override { inside_ = false; }

 private:
  bool inside_ = false;
  double lastContact_ = -1;
  double nextRepeat_ = 0;
};

}  // namespace arena

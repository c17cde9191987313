#pragma once
// Moves its object along its own forward axis at a constant speed (thrown attacks, effects),
// every physics step, by translation rather than force.

#include "engine/Component.h"

namespace arena {

class GoForward : public Component {
 public:
  float speed = 0;  // units per second

  void OnPhysicsStep() override;
};

}  // namespace arena

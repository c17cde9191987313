#pragma once
// The avatar's hit trigger: hands every entering collider to the avatar's health.

#include "engine/Component.h"

namespace arena {

class PlayerHealth;

class HitRelay : public Component {
 public:
  Ref<PlayerHealth> target;

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace arena

#pragma once
// The player's body in the training ground, which runs off line: walks with the "Horizontal"
// and "Vertical" axes, faces where it walks, and on "Attack" puts a short-lived Blue attack
// object in front of itself.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class TrainingAvatar : public Component {
 public:
  void OnFrame() override;
  // Removes the attack objects whose time is up.
  void ClearAttack();

  float speed = 6;               // units per second
  float reach = 1.5f;            // how far in front the attack object appears
  float attackLifetime = 0.15f;  // seconds
  std::string attackTemplate;    // a Blue ("Finish") object with a DamageSource

 private:
  std::vector<Ref<GameObject>> attacks_;  // oldest first
};

}  // namespace arena

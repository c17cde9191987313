#pragma once
// A training bot that fires projectiles from its muzzle and pauses to reload, all on delayed
// calls. Its timers start the first time it is enabled, so a wave can hold it back.

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class BotShooter : public Component {
 public:
  void OnFirstFrame() override;
  // A shot, then the next after `fireInterval`; nothing (and the chain ends) while reloading.
  void Fire();
  // Starts a 1 s reload and schedules the next one 8 to 11 s later.
  void Reload();
  void FinishReload();

  bool fastFire = false;
  std::string fastProjectile;    // template name
  std::string normalProjectile;  // template name
  Ref<GameObject> muzzle;
  Ref<Animator> anim;
  float fireInterval = 1;  // seconds, drawn when the timers start
  bool reloading = false;
};

}  // namespace arena

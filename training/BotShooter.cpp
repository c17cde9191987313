/*
 * Two chains of delayed calls, firing and reloading, meet only in the reloading flag: Fire stops
 * rescheduling itself when it finds the flag set, and FinishReload clears it before scheduling
 * Fire again.
 */
#include "training/BotShooter.h"

#include "engine/Engine.h"

namespace arena {

void BotShooter::OnFirstFrame() {
  Random& r = engine().random();
  fireInterval = fastFire ? r.Range(0.51f, 1.0f) : r.Range(1.0f, 2.0f);
  // The integer Range leaves out its upper bound, so this gives 4, 5, 6 or 7 s.
  Invoke(&BotShooter::Reload, static_cast<float>(r.Range(4, 8)));
  Invoke(&BotShooter::Fire, fireInterval);
}

void BotShooter::Fire() {
  if (reloading) return;
  if (anim) anim->Play("s");
  const std::string& projectile = fastFire ? fastProjectile : normalProjectile;
  if (muzzle) {
    engine().Instantiate(projectile, muzzle->transform().position(),
                         muzzle->transform().rotation());
  }
  Invoke(&BotShooter::Fire, fireInterval);
}

void BotShooter::Reload() {
  reloading = true;
  if (anim) anim->Play("r");
  Invoke(&BotShooter::Reload, static_cast<float>(engine().random().Range(8, 12)));
  Invoke(&BotShooter::FinishReload, 1);
}

void BotShooter::FinishReload() {
  reloading = false;
  Invoke(&BotShooter::Fire, fireInterval);
}

}  // namespace arena

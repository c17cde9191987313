/*
 * Logs each entering collider's object, then forwards the collider; without a target only logging
 * remains.
 */
#include "match/HitRelay.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "match/PlayerHealth.h"

namespace arena {

void HitRelay::OnTriggerEnter(Collider& other) {
  engine().log().Debug("hit by " + other.gameObject().name());
  if (target) target->OnHit(other);
}

}  // namespace arena

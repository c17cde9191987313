/*
 * Passes a trigger contact on to the PlayerHealth of the collider's direct parent; a collider
 * without such a parent is only logged.
 */
#include "match/MinorHitZone.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "match/PlayerHealth.h"

namespace arena {

void MinorHitZone::OnTriggerEnter(Collider& other) {
  engine().log().Debug("minor hit on " + other.gameObject().name());
  GameObject* parent = other.gameObject().parent();
  if (parent == nullptr) return;
  if (auto* health = parent->GetComponent<PlayerHealth>()) health->TakeMinorHit();
}

}  // namespace arena

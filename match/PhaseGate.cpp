/*
 * Carries out one phase change in a single call: stats first, then the gate, the objective and
 * last the healing. The healing reads the maximum raised at the start, so that order matters.
 */
#include "match/PhaseGate.h"

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "match/GameManager.h"
#include "match/ObjectiveProgress.h"
#include "match/PlayerHealth.h"
#include "match/Teams.h"

namespace arena {
namespace {

void Raise(Guarded<std::int32_t>& stat, std::int32_t gain) {
  stat.Set(stat.Get() + gain);
}

}  // namespace

void PhaseGate::Advance() {
  if (gameManager) {
    Raise(gameManager->basicDamage, basicDamageGain);
    Raise(gameManager->skillDamage, skillDamageGain);
    Raise(gameManager->maxHealth, maxHealthGain);
    Raise(gameManager->speedBonus, speedBonusGain);
  }
  // The half second leaves the gate visible while its animation plays.
  Invoke(&PhaseGate::HideGate, 0.5f);
  if (gateObject) {
    if (auto* animator = gateObject->GetComponent<Animator>()) animator->Play("animo");
  }
  if (objective) {
    // ObjectiveProgress picks its ready objects by phase, so the next 100 points open the
    // following entry.
    objective->progress = 0;
    objective->phase += 1;
  }
  if (!gameManager) return;
  for (GameObject* o : engine().FindAllWithTag(kPlayerTag)) {
    // Copies of other players' avatars are skipped. With a maximum of 100 and a gain of 20, the
    // local avatar is set to 120.
    if (!IsLocallyOwned(*o)) continue;
    if (auto* health = o->GetComponent<PlayerHealth>()) {
      health->health.Set(gameManager->maxHealth.Get());
    }
  }
}

void PhaseGate::HideGate() {
  if (gateObject) gateObject->SetActive(false);
}

}  // namespace arena

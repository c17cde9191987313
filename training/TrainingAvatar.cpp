/*
 * Applies movement and rotation before the attack check, so an attack appears in the direction
 * just turned to. Each attack is queued in attacks_ with its own timed removal.
 */
#include "training/TrainingAvatar.h"

#include "engine/Engine.h"

namespace arena {

void TrainingAvatar::OnFrame() {
  Engine& e = engine();
  Vector3 move(e.input().GetAxisRaw("Horizontal"), 0, e.input().GetAxisRaw("Vertical"));
  float length = move.Magnitude();
  Transform& t = transform();
  if (length > 1e-4f) {
    // Diagonal input (1, 0, 1) has length 1.41 and is scaled to 1; weaker input keeps its slower
    // speed.
    if (length > 1) move = move * (1 / length);
    t.SetPosition(t.position() + move * (speed * e.deltaTime()));
    t.SetRotation(Quaternion::LookRotation(move));
  }
  if (e.input().GetButtonDown("Attack") && !attackTemplate.empty()) {
    GameObject* attack =
        e.Instantiate(attackTemplate, t.position() + t.forward() * reach, t.rotation());
    if (attack != nullptr) {
      attacks_.emplace_back(*attack);
      Invoke(&TrainingAvatar::ClearAttack, attackLifetime);
    }
  }
}

void TrainingAvatar::ClearAttack() {
  if (attacks_.empty()) return;
  if (GameObject* oldest = attacks_.front().get()) engine().Destroy(*oldest);
  // One call is scheduled per attack, so one entry goes even if its object is already gone.
  attacks_.erase(attacks_.begin());
}

}  // namespace arena

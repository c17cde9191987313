/*
 * Draws health once, lets trigger contacts lower it, and copies it to the bar and label each
 * frame. The contact that brings it to 0 or below also swaps the target for its death effect.
 */
#include "training/TrainingTarget.h"

#include <string>

#include "engine/Engine.h"
#include "match/DamageSource.h"

namespace arena {

void TrainingTarget::OnCreate() {
  int h = engine().random().Range(health - 50, health + 50);
  health = h;
  maxHealth = h;
}

void TrainingTarget::OnFrame() {
  if (healthBar) {
    healthBar->SetFillAmount(static_cast<float>(health) / static_cast<float>(maxHealth));
  }
  if (healthLabel) healthLabel->text = std::to_string(health);
}

void TrainingTarget::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Finish")) return;
  auto* source = other.gameObject().GetComponent<DamageSource>();
  if (source == nullptr) return;
  health -= source->damage.Get();
  if (health > 0) return;
  const Transform& t = transform();
  // Read before Destroy, so the effect takes the target's place without relying on a destroyed
  // object's transform.
  Vector3 position = t.position();
  Quaternion rotation = t.rotation();
  engine().Destroy(gameObject());
  engine().Instantiate(deathTemplate, position, rotation);
}

}  // namespace arena

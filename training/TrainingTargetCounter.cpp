/*
 * Contacts and frames share the hit count: a contact raises it once a delayed call has set
 * counting, and the frame update turns it into label text and the unlock. Animation and floating
 * number run on each contact regardless of counting.
 */
#include "training/TrainingTargetCounter.h"

#include <string>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "match/DamageSource.h"
#include "match/FloatingNumber.h"
#include "match/Spawning.h"
#include "net/client/RoomClient.h"

namespace arena {

void TrainingTargetCounter::OnCreate() {
  if (delayedStart) Invoke(&TrainingTargetCounter::StartCounting, kStartDelay);
}

void TrainingTargetCounter::StartCounting() {
  counting = true;
  if (countingObject) countingObject->SetActive(true);
}

void TrainingTargetCounter::OnTriggerEnter(Collider& other) {
  if (counting) ++hits;
  if (auto* animator = gameObject().GetComponent<Animator>()) animator->Play("Sdj");
  const Transform& t = transform();
  // In a room every player sees the number; off line it still shows, on this screen only.
  auto* client = engine().FindComponent<net::RoomClient>();
  GameObject* popup = client != nullptr && client->connected()
                          ? SpawnNetworked(engine(), "GameCoins", t.position(), t.rotation())
                          : engine().Instantiate("GameCoins", t.position(), t.rotation());
  // The count and animation are already done here, so a failed spawn costs only the number.
  if (popup == nullptr) return;
  auto* source = other.gameObject().GetComponent<DamageSource>();
  auto* number = popup->GetComponentInChildren<FloatingNumber>();
  // Without a damage source the number keeps the text it was spawned with.
  if (source != nullptr && number != nullptr) number->text = std::to_string(source->damage.Get());
}

void TrainingTargetCounter::OnFrame() {
  if (!counting) return;
  if (hitsLabel) hitsLabel->text = std::to_string(hits) + "/" + std::to_string(kHitsToUnlock);
  // Passes on every frame while the count stands at ten, so the steps below must bear repeating.
  if (hits != kHitsToUnlock) return;
  // The pending check keeps a repeat from destroying the object twice.
  if (countingObject && !countingObject->IsPendingDestroy()) engine().Destroy(*countingObject);
  if (doneObjectA) doneObjectA->SetActive(true);
  if (objective) objective->locked = false;
  if (doneObjectB) doneObjectB->SetActive(true);
  if (doneObjectC) doneObjectC->SetActive(true);
}

}  // namespace arena

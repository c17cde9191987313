/*
 * Two drivers switch the manager's base-zone objects: the position test of each frame and a
 * half-second watch that compares a contact counter with its last reading. Both write through
 * ShowObjects, so the later write wins, and outside the zones the next frame hides what the watch
 * has shown.
 */
#include "match/BaseZoneWatcher.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "match/GameManager.h"
#include "match/ObjectiveProgress.h"
#include "match/Teams.h"
#include "net/client/RealtimeView.h"

namespace arena {

bool BaseZoneWatcher::InBaseZone(const Vector3& p) {
  if (!(p.x > -13 && p.x < 13 && p.y < 4)) return false;
  return (p.z > -90 && p.z < -70) || (p.z > 64 && p.z < 90);
}

void BaseZoneWatcher::OnCreate() {
  gameManager = GameManager::Find(engine());
  // The template starts the revive watch; it runs on the owner only, as this component does.
  Invoke(&BaseZoneWatcher::CheckPosition, 0.5f);
}

void BaseZoneWatcher::ShowObjects(bool shown) {
  if (!gameManager) return;
  if (gameManager->baseZoneObjectA) gameManager->baseZoneObjectA->SetActive(shown);
  if (gameManager->baseZoneObjectB) gameManager->baseZoneObjectB->SetActive(shown);
}

void BaseZoneWatcher::OnFrame() {
  if (!view || !view->isOwnedLocallyInHierarchy()) {
    engine().Destroy(*this);
    return;
  }
  if (InBaseZone(transform().position())) {
    // A missing objective counts as open. While locked, the objects keep their present state
    // instead of being hidden.
    const bool locked = gameManager && gameManager->objective && gameManager->objective->locked;
    if (!locked) ShowObjects(true);
  } else {
    ShowObjects(false);
  }
}

void BaseZoneWatcher::OnTriggerStay(Collider& other) {
  const GameObject& o = other.gameObject();
  if (HasTag(o, "Revive") || HasTag(o, "pler")) reviveCounter += 1;
}

void BaseZoneWatcher::CheckPosition() {
  if (reviveCounter == lastReviveCounter) {
    ShowObjects(false);
    engine().log().Debug("left the revive volumes");
  } else if (reviveCounter > lastReviveCounter) {
    lastReviveCounter = reviveCounter;
    ShowObjects(true);
    engine().log().Debug("in a revive volume");
  } else {
    // A counter below the last reading ends the watch, because only the Invoke below schedules the
    // next tick.
    return;
  }
  Invoke(&BaseZoneWatcher::CheckPosition, 0.5f);
}

}  // namespace arena

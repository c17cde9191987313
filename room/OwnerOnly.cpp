/*
 * Deactivates the object at creation unless a RealtimeView on it or above it is owned locally;
 * later ownership changes are not followed.
 */
#include "room/OwnerOnly.h"

#include "engine/GameObject.h"
#include "net/client/RealtimeView.h"

namespace arena {

void OwnerOnly::OnCreate() {
  const net::RealtimeView* view = gameObject().GetComponentInParent<net::RealtimeView>();
  if (view == nullptr || !view->isOwnedLocallyInHierarchy()) gameObject().SetActive(false);
}

}  // namespace arena

/*
 * Starts one timer on creation and chooses between local and room-wide removal when it fires.
 */
#include "room/DestroyInSecond.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/RealtimeView.h"
#include "net/client/RoomClient.h"

namespace arena {

void DestroyInSecond::OnCreate() {
  Invoke(&DestroyInSecond::DestroyNow, Times);
}

void DestroyInSecond::DestroyNow() {
  if (!networked) {
    engine().Destroy(gameObject());
    return;
  }
  net::RealtimeView* view = gameObject().GetComponentInParent<net::RealtimeView>();
  // Ownership is tested once, at that moment.
  if (view == nullptr || !view->isOwnedLocallyInHierarchy()) return;
  net::RealtimeView* root = view->networkedView();
  // Removes the root view's object, which may be an ancestor of this one.
  if (net::RoomClient* client = root->roomClient()) client->Destroy(root->gameObject());
}

}  // namespace arena

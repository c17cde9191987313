/*
 * Creates and removes room objects through the room client, giving each spawn the same ownership
 * options.
 */
#include "match/Spawning.h"

#include "engine/Engine.h"
#include "net/client/RealtimeView.h"
#include "net/client/RoomClient.h"

namespace arena {

GameObject* SpawnNetworked(Engine& engine, const std::string& templateName, const Vector3& position,
                           const Quaternion& rotation) {
  net::InstantiateOptions options;
  options.ownedByClient = true;
  options.preventOwnershipTakeover = false;
  options.destroyWhenOwnerLeaves = true;
  options.destroyWhenLastClientLeaves = true;
  return net::RoomClient::Instantiate(engine, templateName, options, net::Pose{position, rotation});
}

bool DestroyNetworked(GameObject& object) {
  auto* view = object.GetComponent<net::RealtimeView>();
  // Without a view or a client the result is false and the object stays, so a caller that needs it
  // gone locally must destroy it too.
  net::RoomClient* client = view == nullptr ? nullptr : view->roomClient();
  return client != nullptr && client->Destroy(object);
}

}  // namespace arena

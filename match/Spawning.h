#pragma once
// Networked objects the match spawns: owned by this peer, open to takeover, gone when their owner
// or the last player leaves.

#include <string>

#include "engine/Math.h"

namespace arena {

class Engine;
class GameObject;

// Spawns `templateName` through the scene's room client; null (logged) when not in a room.
GameObject* SpawnNetworked(Engine& engine, const std::string& templateName, const Vector3& position,
                           const Quaternion& rotation);

// Removes a networked object from the room; false when the room refused (not ours, no room).
bool DestroyNetworked(GameObject& object);

}  // namespace arena

#pragma once
// Identities on the wire. Client ids are given by the room, from 1; 0 means nobody.
// A spawned object's id carries its creator's client id in the high 32 bits, so a client picks
// ids without asking the room. Scene objects set the top bit and are named by content or by
// their place in the scene, so every client computes the same id for the same scene object.

#include <cstdint>
#include <string_view>

namespace arena::net {

using ClientId = std::uint32_t;
using ObjectId = std::uint64_t;

inline constexpr ClientId kNoClient = 0;
inline constexpr ObjectId kSceneObjectBit = 1ull << 63;
// Scene ids derived from the scene path also set this bit, so they never meet a given one.
inline constexpr ObjectId kDerivedSceneBit = 1ull << 62;
// Client ids stay below 2^31 so a spawned id never has the scene bit.
inline constexpr ClientId kMaxClientId = 0x7FFFFFFF;

constexpr ObjectId SpawnedObjectId(ClientId creator, std::uint32_t serial) {
  return (static_cast<ObjectId>(creator) << 32) | serial;
}
constexpr ClientId CreatorOf(ObjectId id) {
  return static_cast<ClientId>(id >> 32);
}
constexpr bool IsSceneObject(ObjectId id) {
  return (id & kSceneObjectBit) != 0;
}

// A scene object whose id content chose.
constexpr ObjectId GivenSceneObjectId(std::uint32_t id) {
  return kSceneObjectBit | id;
}
// A scene object named by the scene it belongs to and its path of object names in that scene.
ObjectId DerivedSceneObjectId(std::string_view sceneName, std::string_view objectPath);

}  // namespace arena::net

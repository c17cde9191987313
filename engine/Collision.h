#pragma once
// What a component's OnCollisionStay receives: the other side of one touching collider pair in
// the physics step just taken. Valid only during the callback.

#include <vector>

#include "engine/Math.h"

namespace arena {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vector3 point;         // world, metres, midway between the two surfaces
  Vector3 normal;        // unit, pointing from the other collider towards this one
  float separation = 0;  // metres; negative while the two overlap
};

struct Collision {
  Collider* thisCollider = nullptr;  // the collider of the receiving side
  Collider* collider = nullptr;      // the other collider, never null
  GameObject* gameObject = nullptr;  // the other collider's object, never null
  Rigidbody* rigidbody = nullptr;    // the other collider's body; null for a static collider
  std::vector<ContactPoint> contacts;
  // Linear velocity of this side's body minus the other's, m/s (a static side counts as still).
  Vector3 relativeVelocity;
};

}  // namespace arena

/*
 * Builds a Bullet sphere whose radius never falls below 1e-4: radius 0.5 at scale (1, 2, 1) gives
 * 1.
 */
#include "engine/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace arena {

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const Vector3& scale) const {
  float s = std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(std::max(std::abs(radius) * s, 1e-4f));
}

}  // namespace arena

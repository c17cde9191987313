#include "engine/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace arena {

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(const Vector3& scale) const {
  float r = std::max(std::abs(radius) * std::max(scale.x, scale.z), 1e-4f);
  float total = std::abs(height) * scale.y;
  // Bullet's capsule height is the straight part between the two caps.
  return std::make_unique<btCapsuleShape>(r, std::max(total - 2 * r, 0.0f));
}

}  // namespace arena

#include "engine/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace arena {

namespace {
// A flat box still needs some thickness for the contact tests.
constexpr float kMinHalfExtent = 1e-4f;
}  // namespace

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const Vector3& scale) const {
  auto half = [](float edge, float s) {
    return std::max(std::abs(edge) * s * 0.5f, kMinHalfExtent);
  };
  return std::make_unique<btBoxShape>(
      btVector3(half(size.x, scale.x), half(size.y, scale.y), half(size.z, scale.z)));
}

}  // namespace arena

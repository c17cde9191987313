#pragma once
// A capsule collider along the object's y axis: `height` metres from end to end (the two caps
// included), `radius` metres across, around `center`. A height below twice the radius makes a
// sphere.

#include "engine/Collider.h"

namespace arena {

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() { shapeParams_ = {0.5f, 2.0f, 0}; }

  // Kept in the base, where every step checks them.
  float& radius = shapeParams_.x;
  float& height = shapeParams_.y;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

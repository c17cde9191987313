#pragma once
// A capsule collider along the object's y axis: `height` metres from end to end (the two caps
// included), `radius` metres across, around `center`. A height below twice the radius makes a
// sphere.

#include "engine/Collider.h"

namespace arena {

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;

 protected:
  ShapeKey shapeKey() const override { return {radius, height, 0}; }
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

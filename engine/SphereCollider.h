#pragma once
// A sphere collider of `radius` metres around `center`; the largest axis of the object's scale
// scales the radius.

#include "engine/Collider.h"

namespace arena {

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

 protected:
  ShapeKey shapeKey() const override { return {radius, 0, 0}; }
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

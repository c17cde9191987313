#pragma once
// A sphere collider of `radius` metres around `center`; the largest axis of the object's scale
// scales the radius.

#include "engine/Collider.h"

namespace arena {

class SphereCollider final : public Collider {
 public:
  SphereCollider() { shapeParams_ = {0.5f, 0, 0}; }

  // Kept in the base, where every step checks it.
  float& radius = shapeParams_.x;

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

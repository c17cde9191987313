#pragma once
// A box collider: full edge lengths `size` in metres around `center`, in the object's axes.

#include "engine/Collider.h"

namespace arena {

class BoxCollider final : public Collider {
 public:
  Vector3 size = Vector3::One();

 protected:
  ShapeKey shapeKey() const override { return {size.x, size.y, size.z}; }
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

#pragma once
// A box collider: full edge lengths `size` in metres around `center`, in the object's axes.

#include "engine/Collider.h"

namespace arena {

class BoxCollider final : public Collider {
 public:
  BoxCollider() { shapeParams_ = Vector3::One(); }

  Vector3& size = shapeParams_;  // kept in the base, where every step checks it

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
};

}  // namespace arena

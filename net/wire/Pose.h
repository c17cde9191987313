#pragma once
// A transform's position and rotation, as it travels.

#include "engine/Math.h"

namespace arena::net {

struct Pose {
  Vector3 position;
  Quaternion rotation;
  bool operator==(const Pose&) const = default;
};

}  // namespace arena::net

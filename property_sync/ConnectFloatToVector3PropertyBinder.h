#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Drives a vector property from one float: a write sets all three axes, a read returns x.
struct FloatToVector3 {
  static Vector3 ToTarget(float level) { return {level, level, level}; }
  static float FromTarget(const Vector3& vector) { return vector.x; }
};

class ConnectFloatToVector3PropertyBinder final
    : public MappedPropertyBinder<GenericFloatPropertyBinder<Vector3>, FloatToVector3> {};

}  // namespace arena

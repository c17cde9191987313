#pragma once

#include "property_sync/FloatPropertyBinder.h"

namespace arena {

// Drives a vector property from one float: a write sets all three axes, a read returns x.
class ConnectFloatToVector3PropertyBinder final : public GenericFloatPropertyBinder<Vector3> {
 protected:
  void OnSetLevel(float level) override { TargetProperty({level, level, level}); }
  float OnGetLevel() const override { return TargetProperty().x; }
};

}  // namespace arena

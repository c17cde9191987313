#pragma once

#include "property_sync/FloatPropertyBinder.h"

namespace arena {

// Binds a float property as it is.
class ConnectFloatToFloatPropertyBinder final : public GenericFloatPropertyBinder<float> {
 protected:
  void OnSetLevel(float level) override { TargetProperty(level); }
  float OnGetLevel() const override { return TargetProperty(); }
};

}  // namespace arena

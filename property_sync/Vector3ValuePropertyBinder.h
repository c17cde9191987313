#pragma once

#include "property_sync/Vector3PropertyBinder.h"

namespace arena {

// Binds a vector property as it is.
class Vector3ValuePropertyBinder final : public GenericVector3PropertyBinder<Vector3> {
 protected:
  void OnSetProperty(const Vector3& value) override { TargetProperty(value); }
  Vector3 OnGetProperty() const override { return TargetProperty(); }
};

}  // namespace arena

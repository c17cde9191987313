#pragma once

#include "engine/Math.h"
#include "property_sync/PropertyBinder.h"

namespace arena {

// A vector binder; the concrete class says how the vector maps onto its target property.
class Vector3PropertyBinder : public PropertyBinder<Vector3, BinderNaming::Property> {
 public:
  Vector3 vector3Property() const { return Read(); }
  void vector3Property(BinderParam<Vector3> value) { Write(value); }
};

}  // namespace arena

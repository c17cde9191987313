#pragma once

#include "property_sync/PropertyBinder.h"

namespace arena {

// A float binder: the level can drive a float property or all three axes of a vector.
class FloatPropertyBinder : public PropertyBinder<float, BinderNaming::Level> {
 public:
  float floatProperty() const { return Read(); }
  void floatProperty(BinderParam<float> value) { Write(value); }
};

}  // namespace arena

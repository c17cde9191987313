#pragma once

#include "property_sync/PropertyBinder.h"

namespace arena {

// A bool binder; the concrete class says how the flag maps onto its target property.
class BoolPropertyBinder : public PropertyBinder<bool, BinderNaming::Level> {
 public:
  bool boolProperty() const { return Read(); }
  void boolProperty(BinderParam<bool> value) { Write(value); }
};

}  // namespace arena

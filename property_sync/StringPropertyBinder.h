#pragma once

#include "engine/Property.h"
#include "property_sync/PropertyBinder.h"

namespace arena {

// A text binder. Unlike the value families, a missing property reads as null text.
class StringPropertyBinder : public PropertyBinder<Text, BinderNaming::Level> {
 public:
  Text stringProperty() const { return Read(); }
  void stringProperty(BinderParam<Text> value) { Write(value); }
};

}  // namespace arena

#pragma once

#include "engine/Math.h"
#include "property_sync/PropertyBinder.h"

namespace arena {

// A colour binder; the concrete class says how the colour maps onto its target property.
class ColorPropertyBinder : public PropertyBinder<Color, BinderNaming::Property> {
 public:
  Color colorProperty() const { return Read(); }
  void colorProperty(BinderParam<Color> value) { Write(value); }
};

}  // namespace arena

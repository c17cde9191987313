#pragma once

#include "property_sync/ColorPropertyBinder.h"

namespace arena {

// Binds a colour property as it is.
class ColorValuePropertyBinder final : public GenericColorPropertyBinder<Color> {
 protected:
  void OnSetProperty(const Color& value) override { TargetProperty(value); }
  Color OnGetProperty() const override { return TargetProperty(); }
};

}  // namespace arena

#pragma once

#include "engine/Math.h"
#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A colour binder; the concrete class says how the colour maps onto its target property.
class ColorPropertyBinder : public PropertyBinder<ColorPropertyBinder, Color> {
 public:
  Color colorProperty() const { return Read(); }
  void colorProperty(const Color& value) { Write(value); }

 protected:
  virtual void OnSetProperty(const Color& value) = 0;
  virtual Color OnGetProperty() const = 0;

 private:
  friend PropertyBinder;
  void Push(const Color& value) { OnSetProperty(value); }
  Color Pull() const { return OnGetProperty(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericColorPropertyBinder = GenericPropertyBinder<ColorPropertyBinder, T>;

}  // namespace arena

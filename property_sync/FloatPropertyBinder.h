#pragma once

#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A float binder: the level can drive a float property or all three axes of a vector.
class FloatPropertyBinder : public PropertyBinder<FloatPropertyBinder, float> {
 public:
  float floatProperty() const { return Read(); }
  void floatProperty(float level) { Write(level); }

 protected:
  virtual void OnSetLevel(float level) = 0;
  virtual float OnGetLevel() const = 0;

 private:
  friend PropertyBinder;
  void Push(float level) { OnSetLevel(level); }
  float Pull() const { return OnGetLevel(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericFloatPropertyBinder = GenericPropertyBinder<FloatPropertyBinder, T>;

}  // namespace arena

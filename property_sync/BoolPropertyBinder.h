#pragma once

#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A bool binder; the concrete class says how the flag maps onto its target property.
class BoolPropertyBinder : public PropertyBinder<BoolPropertyBinder, bool> {
 public:
  bool boolProperty() const { return Read(); }
  void boolProperty(bool level) { Write(level); }

 protected:
  virtual void OnSetLevel(bool level) = 0;
  virtual bool OnGetLevel() const = 0;

 private:
  friend PropertyBinder;
  void Push(bool level) { OnSetLevel(level); }
  bool Pull() const { return OnGetLevel(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericBoolPropertyBinder = GenericPropertyBinder<BoolPropertyBinder, T>;

}  // namespace arena

#pragma once

#include "engine/Math.h"
#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A vector binder; the concrete class says how the vector maps onto its target property.
class Vector3PropertyBinder : public PropertyBinder<Vector3PropertyBinder, Vector3> {
 public:
  Vector3 vector3Property() const { return Read(); }
  void vector3Property(const Vector3& value) { Write(value); }

 protected:
  virtual void OnSetProperty(const Vector3& value) = 0;
  virtual Vector3 OnGetProperty() const = 0;

 private:
  friend PropertyBinder;
  void Push(const Vector3& value) { OnSetProperty(value); }
  Vector3 Pull() const { return OnGetProperty(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericVector3PropertyBinder = GenericPropertyBinder<Vector3PropertyBinder, T>;

}  // namespace arena

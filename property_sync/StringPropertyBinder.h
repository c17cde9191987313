#pragma once

#include "engine/Property.h"
#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A text binder. Unlike the value families, a missing property reads as null text.
class StringPropertyBinder : public PropertyBinder<StringPropertyBinder, Text> {
 public:
  Text stringProperty() const { return Read(); }
  void stringProperty(const Text& level) { Write(level); }

 protected:
  virtual void OnSetLevel(const Text& level) = 0;
  virtual Text OnGetLevel() const = 0;

 private:
  friend PropertyBinder;
  void Push(const Text& level) { OnSetLevel(level); }
  Text Pull() const { return OnGetLevel(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericStringPropertyBinder = GenericPropertyBinder<StringPropertyBinder, T>;

}  // namespace arena

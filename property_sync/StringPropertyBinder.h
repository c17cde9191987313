#pragma once

#include "engine/Property.h"
#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A text binder. Unlike the value families, a missing property reads as null text.
class StringPropertyBinder : public PropertyBinder<StringPropertyBinder, Text> {
 public:
  Text stringProperty() const { return Read(); }
  void stringProperty(const Text& level) { Write(level); }
  // The value Read returns, without a copy: the property's own characters, or null for null text.
  // Sets `copyOnly` instead when the binder can hand out only a copy, which Read makes.
  TextPeek PeekStringProperty(bool& copyOnly) const { return OnPeekLevel(copyOnly); }

 protected:
  virtual void OnSetLevel(const Text& level) = 0;
  virtual Text OnGetLevel() const = 0;
  virtual TextPeek OnPeekLevel(bool& copyOnly) const {
    copyOnly = true;
    return nullptr;
  }

 private:
  friend PropertyBinder;
  void Push(const Text& level) { OnSetLevel(level); }
  Text Pull() const { return OnGetLevel(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericStringPropertyBinder = GenericPropertyBinder<StringPropertyBinder, T>;

}  // namespace arena

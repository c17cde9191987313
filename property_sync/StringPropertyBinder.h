#pragma once

#include "engine/Property.h"
#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// A text binder. Unlike the value families, a missing property reads as null text.
class StringPropertyBinder : public PropertyBinder<StringPropertyBinder, Text> {
 public:
  Text stringProperty() const { return Read(); }
  void stringProperty(const Text& level) { Write(level); }
  // The value Read returns, without a copy when the binder can hand out the text in place: then
  // `out` is set (null for null text) and the answer is true; false leaves the read to Read.
  bool PeekStringProperty(TextPeek& out) const { return OnPeekLevel(out); }

 protected:
  virtual void OnSetLevel(const Text& level) = 0;
  virtual Text OnGetLevel() const = 0;
  virtual bool OnPeekLevel(TextPeek& /*out*/) const { return false; }

 private:
  friend PropertyBinder;
  void Push(const Text& level) { OnSetLevel(level); }
  Text Pull() const { return OnGetLevel(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericStringPropertyBinder = GenericPropertyBinder<StringPropertyBinder, T>;

}  // namespace arena

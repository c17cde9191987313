#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// An int32 binder. Its accessor is called floatProperty in scene data, so the name stays, and
// its by-name look-up is also called GetTargetProperty.
class IntPropertyBinder : public PropertyBinder<IntPropertyBinder, std::int32_t> {
 public:
  std::int32_t floatProperty() const { return Read(); }
  void floatProperty(std::int32_t propertyValue) { Write(propertyValue); }
  static std::optional<PropertyValue> GetTargetProperty(const Component& component,
                                                        std::string_view propertyName) {
    return BindablePropertyValue(component, propertyName);
  }

 protected:
  virtual void OnSetProperty(std::int32_t propertyValue) = 0;
  virtual std::int32_t OnGetProperty() const = 0;

 private:
  friend PropertyBinder;
  void Push(std::int32_t propertyValue) { OnSetProperty(propertyValue); }
  std::int32_t Pull() const { return OnGetProperty(); }
};

// The by-name binders of the family, T being the bound property's type.
template <class T>
using GenericIntPropertyBinder = GenericPropertyBinder<IntPropertyBinder, T>;

}  // namespace arena

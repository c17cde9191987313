#pragma once
// The by-name layer under every abstract binder: `Target` names a component, `PropertyName` one
// of the properties it publishes, and T is that property's exact type. Reads look the property up
// on every call; writes resolve the setter once and keep it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Property.h"
#include "property_sync/BinderError.h"
#include "property_sync/BoolPropertyBinder.h"
#include "property_sync/ColorPropertyBinder.h"
#include "property_sync/FloatPropertyBinder.h"
#include "property_sync/IntPropertyBinder.h"
#include "property_sync/StringPropertyBinder.h"
#include "property_sync/Vector3PropertyBinder.h"

namespace arena {

template <class Family, class T>
class GenericPropertyBinder : public Family {
 public:
  using TargetValue = T;

  // Scene data: the component that owns the bound property, and the property's exact name.
  Ref<Component> Target;
  std::string PropertyName;

  // Reads the bound property by name. Throws BinderError when the target is missing, or the
  // property is missing (texts read null instead) or of another type.
  T TargetProperty() const {
    const Component* target = Target.get();
    if (target == nullptr) Fail(BinderError::Kind::MissingObject, BinderError::Access::Read);
    std::optional<PropertyValue> value = GetProperty(*target, PropertyName);
    if (!value) {
      if constexpr (std::is_same_v<T, Text>) return std::nullopt;
      Fail(BinderError::Kind::MissingProperty, BinderError::Access::Read, target);
    }
    if (T* typed = std::get_if<T>(&*value)) return std::move(*typed);
    Fail(BinderError::Kind::WrongType, BinderError::Access::Read, target,
         static_cast<ValueType>(value->index()));
  }
  void TargetProperty(BinderParam<T> value) { SetTargetProperty(value); }

  // The current value of the named property of `component`, or nothing when its class publishes
  // no property of that name.
  static std::optional<PropertyValue> GetProperty(const Component& component,
                                                  std::string_view propertyName) {
    const PropertyInfo* info = Find(component, propertyName);
    if (info == nullptr) return std::nullopt;
    return info->get(component);
  }

  // Writes through the cached setter, resolving it on the first write. With no target or no name
  // nothing happens and nothing is cached; a property that cannot take T throws BinderError.
  // The cached setter holds its target weakly: once that component is destroyed, writes do nothing.
  void SetTargetProperty(BinderParam<T> value) {
    if (!_setterCache) {
      Component* target = Target.get();
      if (target == nullptr || PropertyName.empty()) return;
      const PropertyInfo* info = Find(*target, PropertyName);
      if (info == nullptr)
        Fail(BinderError::Kind::MissingProperty, BinderError::Access::Bind, target);
      if (info->type != ValueTypeOf<T>()) {
        Fail(BinderError::Kind::WrongType, BinderError::Access::Bind, target, info->type);
      }
      if (!info->set) Fail(BinderError::Kind::NoSetter, BinderError::Access::Bind, target);
      _setterCache = [bound = Ref<Component>(target), set = info->set](BinderParam<T> v) {
        if (Component* live = bound.get()) set(*live, PropertyValue(std::in_place_type<T>, v));
      };
    }
    _setterCache(value);
  }

  // Full name of T, as scene data records it.
  const std::string& propertyType() const { return _propertyType; }

 private:
  static const PropertyInfo* Find(const Component& component, std::string_view propertyName) {
    const PropertyTable* table = component.properties();
    if (table == nullptr || propertyName.empty()) return nullptr;
    return table->Find(propertyName);
  }

  [[noreturn]] void Fail(BinderError::Kind kind, BinderError::Access access,
                         const Component* target = nullptr,
                         ValueType found = ValueTypeOf<T>()) const {
    throw BinderError(kind, access, target, PropertyName, ValueTypeOf<T>(), found);
  }

  std::string _propertyType{ValueTypeName(ValueTypeOf<T>())};
  std::function<void(BinderParam<T>)> _setterCache;
};

template <class T>
using GenericBoolPropertyBinder = GenericPropertyBinder<BoolPropertyBinder, T>;
template <class T>
using GenericColorPropertyBinder = GenericPropertyBinder<ColorPropertyBinder, T>;
template <class T>
using GenericFloatPropertyBinder = GenericPropertyBinder<FloatPropertyBinder, T>;
template <class T>
using GenericStringPropertyBinder = GenericPropertyBinder<StringPropertyBinder, T>;
template <class T>
using GenericVector3PropertyBinder = GenericPropertyBinder<Vector3PropertyBinder, T>;

// The int family calls its static look-up GetTargetProperty.
template <class T>
class GenericIntPropertyBinder : public GenericPropertyBinder<IntPropertyBinder, T> {
  using Base = GenericPropertyBinder<IntPropertyBinder, T>;

 public:
  static std::optional<PropertyValue> GetTargetProperty(const Component& component,
                                                        std::string_view propertyName) {
    return Base::GetProperty(component, propertyName);
  }

 private:
  using Base::GetProperty;
};

}  // namespace arena

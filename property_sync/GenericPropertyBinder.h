#pragma once
// The one by-name binder, under every family: `Target` names a component, `PropertyName` one of
// the properties it publishes, and T is that property's exact type, which may differ from the
// family's value type (a float level can drive a vector). Reads follow the current target and
// name on every call (the look-up itself is kept while both stay the same); writes resolve the
// setter once and keep it. The concrete binders are final classes over it that map the family's
// value onto T in their set and get operations.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Property.h"
#include "property_sync/BinderError.h"
#include "property_sync/PropertyBinder.h"

namespace arena {

// The bindable property `propertyName` of `component`'s class, or null. No property has an
// empty name.
inline const PropertyInfo* FindBindableProperty(const Component& component,
                                                std::string_view propertyName) {
  const PropertyTable* table = component.properties();
  if (table == nullptr || propertyName.empty()) return nullptr;
  return table->Find(propertyName);
}

// The current value of the named property of `component`, or nothing when its class publishes
// no property of that name.
inline std::optional<PropertyValue> BindablePropertyValue(const Component& component,
                                                          std::string_view propertyName) {
  const PropertyInfo* info = FindBindableProperty(component, propertyName);
  if (info == nullptr) return std::nullopt;
  return info->get(component);
}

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
    const PropertyInfo* info = ReadProperty(*target);
    if constexpr (std::is_same_v<T, Text>) {
      if (_readField != nullptr) return FieldValue();
      if (info == nullptr) return std::nullopt;
    } else {
      if (info == nullptr)
        Fail(BinderError::Kind::MissingProperty, BinderError::Access::Read, target);
    }
    if constexpr (std::is_same_v<T, std::int32_t>) {
      if (info->getInt) return info->getInt(*target);
    }
    PropertyValue value = info->get(*target);
    if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
    Fail(BinderError::Kind::WrongType, BinderError::Access::Read, target,
         static_cast<ValueType>(value.index()));
  }
  void TargetProperty(BinderParam<T> value) { SetTargetProperty(value); }

  // Reads the bound text in place when its class publishes it so: the property's characters, or
  // null for null text (a missing property reads null). Sets `copyOnly` instead when only a copy
  // can be read, which TargetProperty does. Throws BinderError when the target is missing.
  TextPeek PeekTargetProperty(bool& copyOnly) const requires std::is_same_v<T, Text> {
    const Component* target = Target.get();
    if (target == nullptr) Fail(BinderError::Kind::MissingObject, BinderError::Access::Read);
    if (!ReadKept(*target)) return PeekAfterLookUp(*target, copyOnly);
    if (_readField != nullptr) return FieldPeek();
    return Peek(_readInfo, *target, copyOnly);
  }

  static std::optional<PropertyValue> GetProperty(const Component& component,
                                                  std::string_view propertyName) {
    return BindablePropertyValue(component, propertyName);
  }

  // Writes through the cached setter, resolving it on the first write. With no target or no name
  // nothing happens and nothing is cached; a property that cannot take T throws BinderError.
  void SetTargetProperty(BinderParam<T> value) {
    if (!_setterCache) _setterCache = ResolveSetter();
    _setterCache(value);
  }

  // Full name of T, as scene data records it.
  const std::string& propertyType() const {
    static const std::string name(ValueTypeName(ValueTypeOf<T>()));
    return name;
  }

 private:
  // The setter of one property of one component, held weakly: once that component is destroyed,
  // writes do nothing. Empty until resolved. The property table belongs to the component's
  // class, so the entry lives as long as any component that publishes it.
  class SetterCache {
   public:
    SetterCache() = default;
    SetterCache(Component& target, const PropertyInfo& info) : target_(target), info_(&info) {}
    explicit operator bool() const { return info_ != nullptr; }
    void operator()(BinderParam<T> value) const {
      if (info_ == nullptr) return;
      if (Component* live = target_.get()) {
        info_->set(*live, PropertyValue(std::in_place_type<T>, value));
      }
    }

   private:
    Ref<Component> target_;
    const PropertyInfo* info_ = nullptr;
  };

  // The bound property of `target` for reads, or null. A class's table never changes, so the last
  // answer holds while the target (by its life token, kept so no other object can take its
  // address) and the name stay the same.
  const PropertyInfo* ReadProperty(const Component& target) const {
    return ReadKept(target) ? _readInfo : LookUpRead(target);
  }
  bool ReadKept(const Component& target) const {
    return target.lifeToken() == _readTarget && SameString(PropertyName, _readName);
  }
  // The look-up and the peek that follows one stay out of line, so that a read whose look-up is
  // kept runs through a few compares into the field or the property's own getter. A text
  // published as a plain field is read from the field's address in the target, which holds while
  // the target does.
  [[gnu::noinline]] const PropertyInfo* LookUpRead(const Component& target) const {
    _readInfo = FindBindableProperty(target, PropertyName);
    _readTarget = target.lifeToken();
    _readName = PropertyName;
    const bool field = std::is_same_v<T, Text> && _readInfo != nullptr && _readInfo->fieldAt &&
                       _readInfo->type == ValueType::Text;
    _readField = field ? _readInfo->fieldAt(target) : nullptr;
    _readStringField = field && _readInfo->stringField;
    return _readInfo;
  }
  [[gnu::noinline]] TextPeek PeekAfterLookUp(const Component& target, bool& copyOnly) const {
    const PropertyInfo* info = LookUpRead(target);
    if (_readField != nullptr) return FieldPeek();
    return Peek(info, target, copyOnly);
  }
  TextPeek FieldPeek() const requires std::is_same_v<T, Text> {
    if (_readStringField) return static_cast<const std::string*>(_readField);
    const Text& text = *static_cast<const Text*>(_readField);
    return text ? &*text : nullptr;
  }
  Text FieldValue() const requires std::is_same_v<T, Text> {
    if (_readStringField) return Text(*static_cast<const std::string*>(_readField));
    return *static_cast<const Text*>(_readField);
  }
  static TextPeek Peek(const PropertyInfo* info, const Component& target, bool& copyOnly) {
    if (info == nullptr) return nullptr;
    if (!info->peekText) {
      copyOnly = true;
      return nullptr;
    }
    return info->peekText(target);
  }

  SetterCache ResolveSetter() const {
    Component* target = Target.get();
    if (target == nullptr || PropertyName.empty()) return {};
    const PropertyInfo* info = FindBindableProperty(*target, PropertyName);
    if (info == nullptr)
      Fail(BinderError::Kind::MissingProperty, BinderError::Access::Bind, target);
    if (info->type != ValueTypeOf<T>()) {
      Fail(BinderError::Kind::WrongType, BinderError::Access::Bind, target, info->type);
    }
    if (!info->set) Fail(BinderError::Kind::NoSetter, BinderError::Access::Bind, target);
    return SetterCache(*target, *info);
  }

  [[noreturn]] void Fail(BinderError::Kind kind, BinderError::Access access,
                         const Component* target = nullptr,
                         ValueType found = ValueTypeOf<T>()) const {
    throw BinderError(kind, access, target, PropertyName, ValueTypeOf<T>(), found);
  }

  // What every read looks at comes first, next to Target and PropertyName, so that a read
  // touches as few cache lines of the binder as it can.
  mutable std::shared_ptr<LifeToken> _readTarget;
  mutable const void* _readField = nullptr;  // null unless the property is a plain text field
  mutable std::string _readName;
  mutable const PropertyInfo* _readInfo = nullptr;
  mutable bool _readStringField = false;
  SetterCache _setterCache;
};

}  // namespace arena

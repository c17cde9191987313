#pragma once
// Bindable properties: each component class publishes a table of properties by exact,
// case-sensitive name, each with one value type, a getter and (usually) a setter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/Math.h"

namespace arena {

class Component;

// Text that may be null; null and "" are different values.
using Text = std::optional<std::string>;

// The synced value types, in variant index order.
using PropertyValue = std::variant<bool, std::int32_t, float, Text, Color, Vector3>;

enum class ValueType { Bool = 0, Int = 1, Float = 2, Text = 3, Color = 4, Vector3 = 5 };

template <class T>
constexpr ValueType ValueTypeOf();
template <>
constexpr ValueType ValueTypeOf<bool>() {
  return ValueType::Bool;
}
template <>
constexpr ValueType ValueTypeOf<std::int32_t>() {
  return ValueType::Int;
}
template <>
constexpr ValueType ValueTypeOf<float>() {
  return ValueType::Float;
}
template <>
constexpr ValueType ValueTypeOf<Text>() {
  return ValueType::Text;
}
template <>
constexpr ValueType ValueTypeOf<Color>() {
  return ValueType::Color;
}
template <>
constexpr ValueType ValueTypeOf<Vector3>() {
  return ValueType::Vector3;
}

// Full type name of a value type, as binders record it.
const char* ValueTypeName(ValueType type);

struct PropertyInfo {
  std::string name;
  ValueType type;
  std::function<PropertyValue(const Component&)> get;
  std::function<void(Component&, const PropertyValue&)> set;  // empty when read-only
};

// The properties one component class publishes. Built once per class, read by name.
class PropertyTable {
 public:
  // Publishes a property through a getter and a setter of the component class C; the setter
  // takes T by value or by const reference.
  template <class C, class T>
  PropertyTable& Add(std::string name, T (C::*getter)() const, void (C::*setter)(T)) {
    return AddAccessors<C, T>(std::move(name), getter, setter);
  }
  template <class C, class T>
  PropertyTable& Add(std::string name, T (C::*getter)() const, void (C::*setter)(const T&)) {
    return AddAccessors<C, T>(std::move(name), getter, setter);
  }
  // Publishes a plain field of the component class C, readable and writable.
  template <class C, class T>
  PropertyTable& AddField(std::string name, T C::*field) {
    Insert(PropertyInfo{
        std::move(name), ValueTypeOf<T>(),
        [field](const Component& c) { return PropertyValue(static_cast<const C&>(c).*field); },
        [field](Component& c, const PropertyValue& v) {
          static_cast<C&>(c).*field = std::get<T>(v);
        }});
    return *this;
  }
  // Publishes a read-only property.
  template <class C, class T>
  PropertyTable& AddReadOnly(std::string name, T (C::*getter)() const) {
    return Add<C, T>(std::move(name), getter, static_cast<void (C::*)(T)>(nullptr));
  }

  const PropertyInfo* Find(std::string_view name) const;
  const std::vector<PropertyInfo>& all() const { return properties_; }

 private:
  template <class C, class T, class Setter>
  PropertyTable& AddAccessors(std::string name, T (C::*getter)() const, Setter setter) {
    using V = std::decay_t<T>;
    std::function<void(Component&, const PropertyValue&)> set;
    if (setter != nullptr) {
      set = [setter](Component& c, const PropertyValue& v) {
        (static_cast<C&>(c).*setter)(std::get<V>(v));
      };
    }
    Insert(PropertyInfo{std::move(name), ValueTypeOf<V>(),
                        [getter](const Component& c) {
                          return PropertyValue((static_cast<const C&>(c).*getter)());
                        },
                        std::move(set)});
    return *this;
  }
  void Insert(PropertyInfo info);
  std::vector<PropertyInfo> properties_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

}  // namespace arena

#pragma once
// Bindable properties: each component class publishes a table of properties by exact,
// case-sensitive name, each with one value type, a getter and (usually) a setter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// A text read in place: the characters the component holds, or null for null text. Valid until
// the component next changes.
using TextPeek = const std::string*;

struct PropertyInfo {
  std::string name;
  ValueType type;
  std::function<PropertyValue(const Component&)> get;
  std::function<void(Component&, const PropertyValue&)> set;  // empty when read-only
  // For a text property published as a field or through an accessor that returns a reference:
  // the value without a copy, the same value `get` returns. Empty otherwise.
  std::function<TextPeek(const Component&)> peekText;
  // For a property published as a plain field: the field's address in a given component. A
  // reader that holds on to that component may load the field from there instead of calling
  // `get`, which reads nothing else. The field holds `type`, or a std::string for a text that is
  // never null (`stringField`). Empty otherwise.
  std::function<const void*(const Component&)> fieldAt;
  bool stringField = false;
  // For an int property: the value `get` returns, without the variant around it.
  std::function<std::int32_t(const Component&)> getInt;
};

// A field of type F can back a property of type T.
template <class T, class F>
concept FieldHolds =
    !std::is_function_v<F> &&
    (std::is_same_v<T, F> || (std::is_same_v<T, Text> && std::is_same_v<F, std::string>));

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
  // The same through a getter that returns a reference; a text is then read without a copy.
  template <class C, class T>
  PropertyTable& Add(std::string name, const T& (C::*getter)() const, void (C::*setter)(T)) {
    return AddAccessors<C, T>(std::move(name), getter, setter);
  }
  template <class C, class T>
  PropertyTable& Add(std::string name, const T& (C::*getter)() const, void (C::*setter)(const T&)) {
    return AddAccessors<C, T>(std::move(name), getter, setter);
  }
  // Publishes a property that reads the plain field `field` and writes through `setter`. The
  // field holds T, or a std::string for a text that is never null; a text is read without a copy.
  template <class C, class T, class F>
  requires FieldHolds<T, F> PropertyTable& Add(std::string name, F C::*field,
                                               void (C::*setter)(T)) {
    return AddFieldRead<C, T>(std::move(name), field, setter);
  }
  template <class C, class T, class F>
  requires FieldHolds<T, F> PropertyTable& Add(std::string name, F C::*field,
                                               void (C::*setter)(const T&)) {
    return AddFieldRead<C, T>(std::move(name), field, setter);
  }
  // Publishes a plain field of the component class C, readable and writable.
  template <class C, class T>
  PropertyTable& AddField(std::string name, T C::*field) {
    return AddFieldRead<C, T>(std::move(name), field,
                              [field](C& c, const T& value) { c.*field = value; });
  }
  // Publishes a read-only property.
  template <class C, class T>
  PropertyTable& AddReadOnly(std::string name, T (C::*getter)() const) {
    return Add<C, T>(std::move(name), getter, static_cast<void (C::*)(T)>(nullptr));
  }

  const PropertyInfo* Find(std::string_view name) const;
  const std::vector<PropertyInfo>& all() const { return properties_; }

 private:
  static TextPeek Peek(const Text& text) { return text ? &*text : nullptr; }
  static TextPeek Peek(const std::string& text) { return &text; }

  // `read` returns the value, or a reference to it, from a const C&; `setter` is a member
  // function of C or a callable on (C&, const T&), or null for a read-only property.
  template <class C, class T, class Read, class Setter>
  PropertyInfo& AddRead(std::string name, Read read, Setter setter) {
    std::function<void(Component&, const PropertyValue&)> set;
    if constexpr (std::is_member_function_pointer_v<Setter>) {
      if (setter != nullptr) {
        set = [setter](Component& c, const PropertyValue& v) {
          (static_cast<C&>(c).*setter)(std::get<T>(v));
        };
      }
    } else {
      set = [setter](Component& c, const PropertyValue& v) {
        setter(static_cast<C&>(c), std::get<T>(v));
      };
    }
    std::function<std::int32_t(const Component&)> getInt;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      getInt = [read](const Component& c) -> std::int32_t {
        return read(static_cast<const C&>(c));
      };
    }
    std::function<TextPeek(const Component&)> peekText;
    if constexpr (std::is_same_v<T, Text> &&
                  std::is_lvalue_reference_v<std::invoke_result_t<Read, const C&>>) {
      peekText = [read](const Component& c) { return Peek(read(static_cast<const C&>(c))); };
    }
    return Insert(PropertyInfo{std::move(name),
                               ValueTypeOf<T>(),
                               [read](const Component& c) {
                                 return PropertyValue(std::in_place_type<T>,
                                                      read(static_cast<const C&>(c)));
                               },
                               std::move(set),
                               std::move(peekText),
                               {},
                               false,
                               std::move(getInt)});
  }
  template <class C, class T, class Getter, class Setter>
  PropertyTable& AddAccessors(std::string name, Getter getter, Setter setter) {
    AddRead<C, std::decay_t<T>>(
        std::move(name), [getter](const C& c) -> decltype(auto) { return (c.*getter)(); }, setter);
    return *this;
  }
  template <class C, class T, class F, class Setter>
  PropertyTable& AddFieldRead(std::string name, F C::*field, Setter setter) {
    PropertyInfo& info = AddRead<C, T>(
        std::move(name), [field](const C& c) -> const F& { return c.*field; }, setter);
    info.fieldAt = [field](const Component& c) -> const void* {
      return &(static_cast<const C&>(c).*field);
    };
    info.stringField = !std::is_same_v<T, F>;
    return *this;
  }
  PropertyInfo& Insert(PropertyInfo info);
  std::vector<PropertyInfo> properties_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

}  // namespace arena

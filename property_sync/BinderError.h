#pragma once
// The error a binder raises when scene data does not match the bound component: the target is
// missing, it has no property of that name, the property has another type, or it has no setter.
// Sync components catch it, end their pass for the frame and log the message.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Property.h"

namespace arena {

class BinderError : public std::runtime_error {
 public:
  enum class Kind { MissingObject, MissingProperty, WrongType, NoSetter };
  enum class Access { Read, Bind };

  // `target` is null for a missing object; `found` is the property's type for WrongType.
  BinderError(Kind kind, Access access, const Component* target, std::string_view propertyName,
              ValueType wanted, ValueType found = ValueType::Bool);

  Kind kind() const { return kind_; }
  Access access() const { return access_; }
  // Full name of the target component's class; empty for a missing object.
  const std::string& componentType() const { return componentType_; }
  const std::string& propertyName() const { return propertyName_; }

 private:
  BinderError(Kind kind, Access access, std::string componentType, std::string_view propertyName,
              ValueType wanted, ValueType found);

  Kind kind_;
  Access access_;
  std::string componentType_;
  std::string propertyName_;
};

// Readable class name of a component, as error messages show it.
std::string ComponentTypeName(const Component& component);

}  // namespace arena

/*
 * Builds the message and the stored details of a binder failure. The public constructor turns the
 * target into a class name, or an empty string for null, and delegates to the private one, which
 * hands that name to Describe for the message and then keeps it.
 */
#include "property_sync/BinderError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/Component.h"

namespace arena {

namespace {

std::string Describe(BinderError::Kind kind, BinderError::Access access,
                     const std::string& componentType, std::string_view propertyName,
                     ValueType wanted, ValueType found) {
  std::string what =
      access == BinderError::Access::Read ? "cannot read " : "cannot bind setter of ";
  what += '"';
  what += propertyName;
  what += '"';
  // Returns before the type name is added, since a null target leaves componentType empty.
  if (kind == BinderError::Kind::MissingObject) {
    return what + ": missing object (the binder's target is not set or was destroyed)";
  }
  what += " on " + componentType + ": ";
  switch (kind) {
    case BinderError::Kind::MissingObject:
      break;
    case BinderError::Kind::MissingProperty:
      return what + "no such property";
    case BinderError::Kind::WrongType:
      return what + "wrong type, the property is " + ValueTypeName(found) +
             " and the binder wants " + ValueTypeName(wanted);
    case BinderError::Kind::NoSetter:
      return what + "the property is read-only";
  }
  return what;
}

}  // namespace

std::string ComponentTypeName(const Component& component) {
  const char* mangled = typeid(component).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it is released with free, not delete. If
  // demangling fails, the raw name is used.
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

BinderError::BinderError(Kind kind, Access access, const Component* target,
                         std::string_view propertyName, ValueType wanted, ValueType found)
    : BinderError(kind, access, target != nullptr ? ComponentTypeName(*target) : std::string(),
                  propertyName, wanted, found) {}

// The base is initialised before the members, so Describe reads componentType before it is moved
// from. Moving it earlier would leave the message without the class name.
BinderError::BinderError(Kind kind, Access access, std::string componentType,
                         std::string_view propertyName, ValueType wanted, ValueType found)
    : std::runtime_error(Describe(kind, access, componentType, propertyName, wanted, found)),
      kind_(kind),
      access_(access),
      componentType_(std::move(componentType)),
      propertyName_(propertyName) {}

}  // namespace arena

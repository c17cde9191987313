/*
 * Keeps properties in publication order in a vector, with a hash index from name to position for
 * lookup.
 */
#include "engine/Property.h"

#include <cassert>

namespace arena {

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Bool:
      return "bool";
    case ValueType::Int:
      return "int32";
    case ValueType::Float:
      return "float";
    case ValueType::Text:
      return "text";
    case ValueType::Color:
      return "arena::Color";
    case ValueType::Vector3:
      return "arena::Vector3";
  }
  return "?";
}

// The pointer holds only until the next Insert, which may reallocate the vector.
const PropertyInfo* PropertyTable::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &properties_[it->second];
}

// Indexing comes first: it needs the name before the move, and the size before the append is the
// new entry's position.
PropertyInfo& PropertyTable::Insert(PropertyInfo info) {
  assert(index_.find(info.name) == index_.end() && "property published twice");
  index_.emplace(info.name, properties_.size());
  return properties_.emplace_back(std::move(info));
}

}  // namespace arena

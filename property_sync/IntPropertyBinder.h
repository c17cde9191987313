#pragma once

#include <cstdint>

#include "property_sync/PropertyBinder.h"

namespace arena {

// An int32 binder. Its accessor is called floatProperty in scene data, so the name stays.
class IntPropertyBinder : public PropertyBinder<std::int32_t, BinderNaming::Property> {
 public:
  std::int32_t floatProperty() const { return Read(); }
  void floatProperty(BinderParam<std::int32_t> value) { Write(value); }
};

}  // namespace arena

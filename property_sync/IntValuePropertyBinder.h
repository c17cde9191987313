#pragma once

#include "property_sync/IntPropertyBinder.h"

namespace arena {

// Binds an int32 property as it is.
class IntValuePropertyBinder final : public GenericIntPropertyBinder<std::int32_t> {
 protected:
  void OnSetProperty(std::int32_t propertyValue) override { TargetProperty(propertyValue); }
  std::int32_t OnGetProperty() const override { return TargetProperty(); }
};

}  // namespace arena

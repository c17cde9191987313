#pragma once

#include "property_sync/BoolPropertyBinder.h"

namespace arena {

// Binds a bool property as it is.
class BoolValuePropertyBinder final : public GenericBoolPropertyBinder<bool> {
 protected:
  void OnSetLevel(bool level) override { TargetProperty(level); }
  bool OnGetLevel() const override { return TargetProperty(); }
};

}  // namespace arena

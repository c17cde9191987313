#pragma once

#include "property_sync/StringPropertyBinder.h"

namespace arena {

// Binds a text property as it is, null included.
class StringValuePropertyBinder final : public GenericStringPropertyBinder<Text> {
 protected:
  void OnSetLevel(const Text& level) override { TargetProperty(level); }
  Text OnGetLevel() const override { return TargetProperty(); }
  TextPeek OnPeekLevel(bool& copyOnly) const override { return PeekTargetProperty(copyOnly); }
};

}  // namespace arena

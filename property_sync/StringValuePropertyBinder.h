#pragma once

#include "property_sync/StringPropertyBinder.h"

namespace arena {

// Binds a text property as it is, null included.
class StringValuePropertyBinder final : public GenericStringPropertyBinder<Text> {
 protected:
  void OnSetLevel(const Text& level) override { TargetProperty(level); }
  Text OnGetLevel() const override { return TargetProperty(); }
  bool OnPeekLevel(TextPeek& out) const override { return PeekTargetProperty(out); }
};

}  // namespace arena

#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds a bool property as it is.
class BoolValuePropertyBinder final
    : public MappedPropertyBinder<GenericBoolPropertyBinder<bool>, SameValue<bool>> {};

}  // namespace arena

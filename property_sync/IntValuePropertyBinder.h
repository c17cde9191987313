#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds an int32 property as it is.
class IntValuePropertyBinder final
    : public MappedPropertyBinder<GenericIntPropertyBinder<std::int32_t>, SameValue<std::int32_t>> {
};

}  // namespace arena

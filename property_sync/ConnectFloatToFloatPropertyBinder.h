#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds a float property as it is.
class ConnectFloatToFloatPropertyBinder final
    : public MappedPropertyBinder<GenericFloatPropertyBinder<float>, SameValue<float>> {};

}  // namespace arena

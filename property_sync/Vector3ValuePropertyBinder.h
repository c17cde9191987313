#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds a vector property as it is.
class Vector3ValuePropertyBinder final
    : public MappedPropertyBinder<GenericVector3PropertyBinder<Vector3>, SameValue<Vector3>> {};

}  // namespace arena

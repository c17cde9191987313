#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds a colour property as it is.
class ColorValuePropertyBinder final
    : public MappedPropertyBinder<GenericColorPropertyBinder<Color>, SameValue<Color>> {};

}  // namespace arena

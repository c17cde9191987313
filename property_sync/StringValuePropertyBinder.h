#pragma once

#include "property_sync/MappedPropertyBinder.h"

namespace arena {

// Binds a text property as it is, null included.
class StringValuePropertyBinder final
    : public MappedPropertyBinder<GenericStringPropertyBinder<Text>, SameValue<Text>> {};

}  // namespace arena

/*
 * Defines only the virtual destructor; the class otherwise just carries layout settings.
 */
#include "engine/VerticalLayoutGroup.h"

namespace arena {

VerticalLayoutGroup::~VerticalLayoutGroup() = default;

}  // namespace arena

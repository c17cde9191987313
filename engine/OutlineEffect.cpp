/*
 * Defines just the destructor; the outline settings are plain public fields.
 */
#include "engine/OutlineEffect.h"

namespace arena {

OutlineEffect::~OutlineEffect() = default;

}  // namespace arena

/*
 * Defines the virtual destructor; playing is handled inline in the header.
 */
#include "engine/SoundSource.h"

namespace arena {

SoundSource::~SoundSource() = default;

}  // namespace arena

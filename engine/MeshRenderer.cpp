/*
 * Defines just the destructor; the colour is a plain public field.
 */
#include "engine/MeshRenderer.h"

namespace arena {

MeshRenderer::~MeshRenderer() = default;

}  // namespace arena

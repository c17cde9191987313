/*
 * Anchors the class by defining its virtual destructor out of line.
 */
#include "engine/RectTransform.h"

namespace arena {

RectTransform::~RectTransform() = default;

}  // namespace arena

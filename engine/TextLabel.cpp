#include "engine/TextLabel.h"

namespace arena {

TextLabel::~TextLabel() = default;

}  // namespace arena

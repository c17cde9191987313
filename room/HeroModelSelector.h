#pragma once
// Stand-in until the avatar branch lands: only the field the match reads.

#include <cstdint>

#include "engine/Component.h"

namespace arena {

class HeroModelSelector : public Component {
 public:
  std::int32_t heroIndex = 0;
};

}  // namespace arena

#pragma once
// Stand-in until the avatar branch lands: only the fields the match writes.

#include "engine/Component.h"

namespace arena {

class AvatarController : public Component {
 public:
  float speedBonus = 0;
  float mobility = 1;
  float LagMultiplier = 1;
  float speedMult = 1;
};

}  // namespace arena

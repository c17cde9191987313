#pragma once
// Marks an attack object that stuns the avatar it hits.

#include "engine/Component.h"

namespace arena {

class NewBehaviourScript : public Component {
 public:
  float stunSeconds = 1;
};

}  // namespace arena

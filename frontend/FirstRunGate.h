#pragma once
// Sends a player who has not finished the tutorial ("daifj" 0 or absent) to "Tutorial" as the
// scene that holds it starts.

#include "engine/Component.h"

namespace arena {

class FirstRunGate : public Component {
 public:
  void OnCreate() override;
};

}  // namespace arena

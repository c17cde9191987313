#pragma once
// Gives a new profile its starting balance once, then always moves on to "MainMenu".

#include "engine/Component.h"

namespace arena {

class FirstRunSetup : public Component {
 public:
  static constexpr int kStartingBalance = 99990;
  void OnCreate() override;
};

}  // namespace arena

#pragma once
// Holds the player in the name-entry scene until a name of two or more characters is stored
// (typed, or brought back by a cloud restore), then loads "MainMenu".

#include "engine/Component.h"

namespace arena {

class NameGate : public Component {
 public:
  void OnFrame() override;
};

}  // namespace arena

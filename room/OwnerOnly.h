#pragma once
// Keeps its object only on the copy of a networked object that this client owns: the local
// player's camera effects ride on the avatar template without every copy driving the camera.
// Put it first on the object, so the object's other components never start on other copies.

#include "engine/Component.h"

namespace arena {

class OwnerOnly : public Component {
 public:
  void OnCreate() override;
};

}  // namespace arena

#pragma once
// Destroys its object `Times` seconds after creation: on this client only, or, when `networked`,
// through the room on every client (the owner's copy does it; other copies wait for it).

#include "engine/Component.h"

namespace arena {

class DestroyInSecond : public Component {
 public:
  // Scene data.
  float Times = 0;  // seconds
  bool networked = false;

  void DestroyNow();

  void OnCreate() override;
};

}  // namespace arena

#pragma once
// A hit volume's damage. The amount is guarded: an edited amount destroys the volume, and the
// object linked to it, before it can hurt anyone.

#include <cstdint>

#include "engine/Component.h"
#include "engine/Guarded.h"

namespace arena {

class GameObject;

class DamageSource : public Component {
 public:
  Guarded<std::int32_t> damage{10};
  // After this volume has damaged the local avatar, that peer removes it from its copy.
  bool removeOnHit = false;
  // Destroyed with the volume when its damage fails the integrity check (an attack's owner).
  Ref<GameObject> linkedObject;

  void OnFrame() override;
};

}  // namespace arena

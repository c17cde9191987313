#pragma once
// Hides its target when the shop item is owned as the scene starts; it does not look again.

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class OwnedItemHider : public Component {
 public:
  void OnCreate() override;

  Ref<GameObject> target;
  int itemId = 0;
};

}  // namespace arena

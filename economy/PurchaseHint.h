#pragma once
// Keeps a hint visible until the player's first purchase.

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class PurchaseHint : public Component {
 public:
  void OnFrame() override;

  Ref<GameObject> hint;
};

}  // namespace arena

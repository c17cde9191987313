#pragma once
// A hero's slot in the hero shop: locked until the hero is owned, then owned, with a marker once
// it is the selected hero. The marker only ever switches on while the scene runs.

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class HeroShopSlot : public Component {
 public:
  void OnFrame() override;

  int slotHeroIndex = 0;
  Ref<GameObject> lockedView;
  Ref<GameObject> ownedView;
  Ref<GameObject> selectedMarker;
};

}  // namespace arena

#pragma once
// One item of the shop: bought with coins through its buy button, owned for good once bought.

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class ShopItem : public Component {
 public:
  // Bound to the buy button. Too few coins does nothing; otherwise charges `price` (again, if
  // the item is owned already), marks the item owned and records the first purchase.
  void Buy();
  // Bound to a control in scene data; writes "{Ctrl}" under "ButtonConfigurationControl".
  void ButtonConfigInfo();
  // Once owned: the offer goes and the owned view shows.
  void OnFrame() override;

  int price = 0;
  int itemId = 0;
  Ref<GameObject> offerObject;
  Ref<GameObject> ownedObject;
  Ref<GameObject> hideOnPurchase;
};

}  // namespace arena

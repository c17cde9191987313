/*
 * Buy stores ownership under the item's key and OnFrame polls that key to swap the views.
 */
#include "economy/ShopItem.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void ShopItem::Buy() {
  PrefStore& prefs = engine().prefs();
  // A balance equal to the price is enough: 100 coins buy a 100-coin item and leave 0.
  if (prefs.GetInt(profile::kBalance) < price) return;
  if (hideOnPurchase) hideOnPurchase->SetActive(false);
  prefs.SetInt(profile::kBalance, prefs.GetInt(profile::kBalance) - price);
  prefs.SetInt(profile::OwnedItemKey(itemId), 1);
  prefs.SetInt(profile::kFirstPurchase, 1);
}

void ShopItem::ButtonConfigInfo() {
  engine().prefs().SetString(profile::kButtonConfig, "{Ctrl}");
}

void ShopItem::OnFrame() {
  if (engine().prefs().GetInt(profile::OwnedItemKey(itemId)) != 1) return;
  // Reached each frame once the item is owned, so an offer already queued for destruction is
  // skipped.
  if (offerObject && !offerObject->IsPendingDestroy()) engine().Destroy(*offerObject);
  if (ownedObject) ownedObject->SetActive(true);
}

}  // namespace arena

/*
 * Switches the hint on each frame before the first purchase and never switches it off.
 */
#include "economy/PurchaseHint.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void PurchaseHint::OnFrame() {
  if (engine().prefs().GetInt(profile::kFirstPurchase) != 1 && hint) hint->SetActive(true);
}

}  // namespace arena

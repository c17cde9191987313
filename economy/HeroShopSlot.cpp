/*
 * Polls the owned and selected keys and moves the slot's views forward to match.
 */
#include "economy/HeroShopSlot.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void HeroShopSlot::OnFrame() {
  PrefStore& prefs = engine().prefs();
  // Only a stored 1 counts as owned; a hero selected without being owned changes nothing.
  if (prefs.GetInt(profile::OwnedHeroKey(slotHeroIndex)) != 1) return;
  if (lockedView) lockedView->SetActive(false);
  if (ownedView) ownedView->SetActive(true);
  if (prefs.GetInt(profile::kHero) == slotHeroIndex) {
    if (selectedMarker) selectedMarker->SetActive(true);
    if (ownedView) ownedView->SetActive(true);
  }
}

}  // namespace arena

/*
 * Sets the target once, either way: an item not owned shows a target the scene had hidden.
 */
#include "economy/OwnedItemHider.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void OwnedItemHider::OnCreate() {
  if (target) target->SetActive(engine().prefs().GetInt(profile::OwnedItemKey(itemId)) != 1);
}

}  // namespace arena

/*
 * Reads the hero index from the preferences, so the code that stores it needs no link to this
 * component.
 */
#include "economy/HeroControlsSelector.h"

#include "economy/ProfileKeys.h"
#include "economy/ShowOnly.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void HeroControlsSelector::OnFrame() {
  ShowOnly(BtnJoystickCtrl, engine().prefs().GetInt(profile::kHero));
}

}  // namespace arena

/*
 * Guards the grant with a flag of its own, not the balance, so a player who has spent down to 0
 * gets no second grant.
 */
#include "frontend/FirstRunSetup.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void FirstRunSetup::OnCreate() {
  PrefStore& prefs = engine().prefs();
  if (prefs.GetInt(profile::kStartingBalanceGiven) == 0) {
    prefs.SetInt(profile::kBalance, kStartingBalance);
    prefs.SetInt(profile::kStartingBalanceGiven, 1);
  }
  engine().LoadScene("MainMenu");
}

}  // namespace arena

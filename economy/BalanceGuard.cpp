/*
 * Takes the stored balance as a guarded copy on creation, then compares the two each frame.
 */
#include "economy/BalanceGuard.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void BalanceGuard::OnCreate() {
  balance_.Set(engine().prefs().GetInt(profile::kBalance));
}

void BalanceGuard::OnFrame() {
  PrefStore& prefs = engine().prefs();
  if (balance_.Intact() && prefs.GetInt(profile::kBalance) == balance_.Get()) return;
  engine().log().Info("BalanceGuard: the coin balance was changed behind the game; cleared");
  prefs.SetInt(profile::kBalance, 0);
  // Resets the copy along with the store, so the next frame finds both at 0 and does not log
  // again.
  balance_.Set(0);
}

}  // namespace arena

/*
 * Draws one reward at creation and adds it through AddCoins, which stops at the int limits.
 */
#include "economy/RewardPopup.h"

#include <string>

#include "economy/ProfileKeys.h"
#include "economy/RewardMath.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void RewardPopup::OnCreate() {
  int r = engine().random().Range(minReward, maxReward);
  if (hideOnStart) hideOnStart->SetActive(false);
  PrefStore& prefs = engine().prefs();
  prefs.SetInt(profile::kBalance, AddCoins(prefs.GetInt(profile::kBalance), r));
  // Shows the reward drawn, even when the cap let the balance rise by less.
  if (label) label->text = std::to_string(r);
}

}  // namespace arena

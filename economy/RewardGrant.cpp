#include "economy/RewardGrant.h"

#include <string>

#include "economy/ProfileKeys.h"
#include "economy/RewardMath.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void RewardGrant::OnCreate() {
  PrefStore& prefs = engine().prefs();
  int r = engine().random().Range(minReward, maxReward);
  // Each copy reads the balance afresh, so "HeightUI" ends one reward above the new balance.
  prefs.SetInt(profile::kRewardCopyWidth, AddCoins(prefs.GetInt(profile::kBalance), r));
  prefs.SetInt(profile::kRewardCopyScale, AddCoins(prefs.GetInt(profile::kBalance), r));
  prefs.SetInt(profile::kBalance, AddCoins(prefs.GetInt(profile::kBalance), r));
  prefs.SetInt(profile::kRewardCopyHeight, AddCoins(prefs.GetInt(profile::kBalance), r));
  if (label) label->text = std::to_string(r);
}

}  // namespace arena

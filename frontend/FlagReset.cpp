/*
 * Writes 0 to both counters at creation and leaves their keys in the profile.
 */
#include "frontend/FlagReset.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void FlagReset::OnCreate() {
  engine().prefs().SetInt(profile::kConnectAttempts, 0);
  engine().prefs().SetInt(profile::kConnectWaitSeconds, 0);
}

}  // namespace arena

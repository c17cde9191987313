/*
 * Checks the flag once, at creation; changing it later does not affect the running scene.
 */
#include "frontend/FirstRunGate.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void FirstRunGate::OnCreate() {
  if (engine().prefs().GetInt(profile::kTutorialDone) == 0) engine().LoadScene("Tutorial");
}

}  // namespace arena

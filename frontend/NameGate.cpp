/*
 * Checks the stored name every frame, so a name written by another component opens the menu too.
 */
#include "frontend/NameGate.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "frontend/Utf16.h"

namespace arena {

void NameGate::OnFrame() {
  if (Utf16Length(engine().prefs().GetString(profile::kPlayerName)) >= 2) {
    engine().LoadScene("MainMenu");
  }
}

}  // namespace arena

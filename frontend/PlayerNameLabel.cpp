/*
 * Rereads the name every frame, so a rename shows up without any notification.
 */
#include "frontend/PlayerNameLabel.h"

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void PlayerNameLabel::OnFrame() {
  if (label) label->text = engine().prefs().GetString(profile::kPlayerName);
}

}  // namespace arena

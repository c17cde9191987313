/*
 * Reads the index on creation and on Refresh alone, so a newly stored one waits for the next
 * Refresh.
 */
#include "economy/JoystickSkin.h"

#include "economy/ShowOnly.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void JoystickSkin::OnCreate() {
  Refresh();
}

void JoystickSkin::Refresh() {
  ShowOnly(ImageJoystick, engine().prefs().GetInt(indexKey));
}

}  // namespace arena

/*
 * Saves every frame, so components that change preferences need no save call.
 */
#include "frontend/PrefsAutoSave.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void PrefsAutoSave::OnFrame() {
  engine().prefs().Save();
}

}  // namespace arena

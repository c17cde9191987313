/*
 * Takes the key from the caller, so one component can serve several controls.
 */
#include "frontend/PrefsFlagSetter.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void PrefsFlagSetter::SetFlag(const std::string& key) {
  engine().prefs().SetInt(key, 1);
}

}  // namespace arena

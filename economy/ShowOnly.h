#pragma once

#include <vector>

#include "engine/GameObject.h"

namespace arena {

// Leaves only the object at `index` of `objects` active (none for an index outside the list).
// Each object is set once, so the one that stays shown is not switched off and on again.
inline void ShowOnly(const std::vector<Ref<GameObject>>& objects, int index) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]) objects[i]->SetActive(index >= 0 && static_cast<std::size_t>(index) == i);
  }
}

}  // namespace arena

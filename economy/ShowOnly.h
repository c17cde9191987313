#pragma once

#include <vector>

#include "engine/GameObject.h"

namespace arena {

// Deactivates every object of `objects`, then activates the one at `index` when there is one.
inline void ShowOnly(const std::vector<Ref<GameObject>>& objects, int index) {
  for (const Ref<GameObject>& o : objects) {
    if (o) o->SetActive(false);
  }
  if (index < 0 || static_cast<std::size_t>(index) >= objects.size()) return;
  if (const Ref<GameObject>& o = objects[static_cast<std::size_t>(index)]) o->SetActive(true);
}

}  // namespace arena

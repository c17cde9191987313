/*
 * Walks from the object up to its root and stops at the first enabled group that blocks input;
 * disabled groups are passed over.
 */
#include "engine/CanvasGroup.h"

#include "engine/GameObject.h"

namespace arena {

CanvasGroup::~CanvasGroup() = default;

bool CanvasGroup::AllowsInput(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    for (const CanvasGroup* group : o->GetComponents<CanvasGroup>()) {
      if (group->enabled() && (!group->interactable || !group->blocksRaycasts)) return false;
    }
  }
  return true;
}

}  // namespace arena

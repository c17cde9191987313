/*
 * Combines the widget's own flag, its active state and the canvas groups around its object.
 */
#include "engine/Selectable.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"

namespace arena {

Selectable::~Selectable() = default;

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInput(gameObject());
}

}  // namespace arena

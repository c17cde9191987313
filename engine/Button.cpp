/*
 * Refuses a press before any onClick listener runs unless IsInteractable() holds.
 */
#include "engine/Button.h"

namespace arena {

Button::~Button() = default;

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace arena

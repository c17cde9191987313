/*
 * Changes state before notifying, so handlers see the new value; a tap takes the same path as
 * SetIsOn.
 */
#include "engine/Toggle.h"

namespace arena {

Toggle::~Toggle() = default;

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.Invoke(isOn_);
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace arena

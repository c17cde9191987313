/*
 * Clamps a requested index before comparing and storing it, so an out-of-range pick that lands on
 * the current option raises no event.
 */
#include "engine/Dropdown.h"

#include <algorithm>

namespace arena {

Dropdown::~Dropdown() = default;

int Dropdown::Clamped(int index) const {
  if (options.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  int next = Clamped(index);
  if (next == value_) return;
  value_ = next;
  onValueChanged.Invoke(value_);
}

bool Dropdown::Select(int index) {
  if (!IsInteractable()) return false;
  SetValue(index);
  return true;
}

}  // namespace arena

#pragma once
// A drop-down list of options. The selected index stays within the options (0 for an empty list);
// onValueChanged carries the new index whenever it changes.

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Selectable.h"

namespace arena {

class Dropdown : public Selectable {
 public:
  ~Dropdown() override;

  int value() const { return value_; }
  void SetValue(int index);
  void SetValueWithoutNotify(int index) { value_ = Clamped(index); }
  // The player picks option `index`; returns false (and changes nothing) while not interactable.
  bool Select(int index);

  std::vector<std::string> options;
  Event<int> onValueChanged;

 private:
  int Clamped(int index) const;
  int value_ = 0;
};

}  // namespace arena

#pragma once
// An on/off switch. onValueChanged carries the new state whenever it changes.

#include "engine/Event.h"
#include "engine/Selectable.h"

namespace arena {

class Toggle : public Selectable {
 public:
  ~Toggle() override;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  // The player taps the toggle: flips it and returns true only while interactable.
  bool Click();

  Event<bool> onValueChanged;

 private:
  bool isOn_ = false;
};

}  // namespace arena

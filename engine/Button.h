#pragma once
// A push button. Scene data and game code listen on onClick; a test or an input driver presses
// it with Click().

#include "engine/Event.h"
#include "engine/Selectable.h"

namespace arena {

class Button : public Selectable {
 public:
  ~Button() override;

  // The player presses the button: raises onClick and returns true only while interactable.
  bool Click();

  Event<> onClick;
};

}  // namespace arena

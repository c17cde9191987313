#pragma once
// Base of the widgets a player can press or type into: buttons, toggles, input fields and
// drop-downs. Input from the player (or a driver standing in for one) lands only while the widget
// is interactable, active and enabled, and no canvas group above it shuts input off.

#include "engine/Component.h"

namespace arena {

class Selectable : public Component {
 public:
  ~Selectable() override;

  // True when the player's input would reach this widget now.
  bool IsInteractable() const;

  bool interactable = true;
};

}  // namespace arena

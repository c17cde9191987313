#pragma once
// Fades and gates a panel of widgets as one: alpha for the panel and its children, and whether
// its widgets take input at all.

#include "engine/Component.h"

namespace arena {

class GameObject;

class CanvasGroup : public Component {
 public:
  ~CanvasGroup() override;

  // False when an enabled group on `object` or on one of its parents is not interactable or
  // lets input pass through; such a group's widgets cannot be pressed.
  static bool AllowsInput(const GameObject& object);

  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace arena

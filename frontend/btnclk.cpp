/*
 * Adds a click listener to the button beside it at creation; without a button, nothing is hooked
 * up.
 */
#include "frontend/btnclk.h"

#include "engine/Button.h"
#include "engine/GameObject.h"

namespace arena {

void btnclk::OnCreate() {
  Button* button = gameObject().GetComponent<Button>();
  if (button == nullptr) return;
  Ref<btnclk> self(this);
  button->onClick.AddListener([self] {
    if (self && self->clickSound) self->clickSound->Play();
  });
}

}  // namespace arena

/*
 * Sends typed and code-set text through one setter that raises the change event.
 */
#include "engine/InputField.h"

namespace arena {

InputField::~InputField() = default;

void InputField::SetText(std::string text) {
  // Equal text raises no event, so a handler that sets the same text back does not recurse.
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged.Invoke(text_);
}

bool InputField::Type(std::string_view characters) {
  if (!IsInteractable()) return false;
  SetText(text_ + std::string(characters));
  return true;
}

}  // namespace arena

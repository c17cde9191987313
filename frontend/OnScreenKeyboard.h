#pragma once
// Types into a text field from on-screen key buttons, with backspace and a shift toggle that
// also re-cases the letter captions. Key texts are given as they read with shift on.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/InputField.h"
#include "engine/TextLabel.h"

namespace arena {

class OnScreenKeyboard : public Component {
 public:
  // Appends the key; lower-cased when `caseAware` and shift is off.
  void TypeKey(const std::string& key);
  // Removes the last character; nothing on an empty field.
  void Backspace();
  // Shift stays as toggled; typing does not release it.
  void ToggleShift();
  void OnFrame() override;

  Ref<InputField> targetField;
  bool caseAware = false;
  bool shiftOn = false;
  std::vector<Ref<TextLabel>> keyCaptions;
};

}  // namespace arena

#pragma once
// Enables the form's submit button only while the address field holds exactly 42 characters
// (UTF-16 code units), and shows the length hint otherwise.

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"

namespace arena {

class WalletAddressField : public Component {
 public:
  ~WalletAddressField() override;
  void OnFrame() override;

  Ref<Button> submitButton;
  Ref<InputField> addressField;
  Ref<GameObject> lengthHint;
};

}  // namespace arena

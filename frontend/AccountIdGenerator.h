#pragma once
// Gives an unlinked profile a fresh 15-character account id ("sdksg") from the first 25
// characters of `alphabet`, or only shows the stored id when `displayOnly`.

#include <string>

#include "engine/Component.h"
#include "engine/InputField.h"

namespace arena {

class AccountIdGenerator : public Component {
 public:
  ~AccountIdGenerator() override;
  void OnCreate() override;

  std::string alphabet;
  bool displayOnly = false;
  Ref<InputField> idField;
};

}  // namespace arena

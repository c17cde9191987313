#pragma once
// A button that opens a web address, usable only while its toggle is on.

#include <string>

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Toggle.h"

namespace arena {

class LinkButtonGate : public Component {
 public:
  ~LinkButtonGate() override;
  void OnFrame() override;
  void OpenLink(const std::string& address);

  Ref<Toggle> gateToggle;
  Ref<arena::Button> Button;
};

}  // namespace arena

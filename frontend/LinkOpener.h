#pragma once
// Opens a web address in the system's browser; the address is the argument scene data gives the
// button event.

#include <string>

#include "engine/Component.h"

namespace arena {

class LinkOpener : public Component {
 public:
  ~LinkOpener() override;
  void OpenLink(const std::string& address);
};

}  // namespace arena

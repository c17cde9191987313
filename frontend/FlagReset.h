#pragma once
// Clears the room connection's retry counter and wait counter, so the next join starts afresh.

#include "engine/Component.h"

namespace arena {

class FlagReset : public Component {
 public:
  void OnCreate() override;
};

}  // namespace arena

#pragma once
// Ends the training once no object tagged "Bot" is left: loads "wl".

#include "engine/Component.h"

namespace arena {

class BotsClearedWatcher : public Component {
 public:
  void OnFrame() override;
};

}  // namespace arena

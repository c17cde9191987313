#pragma once
// Shows the stored player name in a label, every frame.

#include "engine/Component.h"
#include "engine/TextLabel.h"

namespace arena {

class PlayerNameLabel : public Component {
 public:
  void OnFrame() override;

  Ref<TextLabel> label;
};

}  // namespace arena

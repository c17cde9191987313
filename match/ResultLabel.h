#pragma once
// Turns the clock's result markers into words: a lower-case "y" reads "DEFEAT", then an upper-case
// "Y" reads "VICTORY".

#include "engine/Component.h"

namespace arena {

class TextLabel;

class ResultLabel : public Component {
 public:
  Ref<TextLabel> label;

  void OnFrame() override;
};

}  // namespace arena

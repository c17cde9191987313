#pragma once
// Plays a click sound whenever the button on the same object is clicked.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/SoundSource.h"

namespace arena {

class btnclk : public Component {
 public:
  void OnCreate() override;

  Ref<SoundSource> clickSound;
};

}  // namespace arena

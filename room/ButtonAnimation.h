#pragma once
// Plays a timed action through AnimSync when the on-screen button of the same name goes down
// (the heroes' skill buttons).

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace arena {

class AnimSync;

class ButtonAnimation : public Component {
 public:
  // Scene data.
  std::string actionName;  // the button's name and the animation state's
  float dur = 0;           // seconds
  Ref<Animator> shakeAnimator;
  Ref<AnimSync> animSync;

  // Bound by scene data: plays "GameUtility" on the shake animator.
  void Shake();

  void OnFrame() override;
};

}  // namespace arena

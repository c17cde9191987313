#pragma once
// Shows the on-screen control set of the selected hero, re-applied every frame so a change of
// hero shows in the next frame. An index outside the list leaves every set hidden.

#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class HeroControlsSelector : public Component {
 public:
  void OnFrame() override;

  std::vector<Ref<GameObject>> BtnJoystickCtrl;  // one control set per hero index
};

}  // namespace arena

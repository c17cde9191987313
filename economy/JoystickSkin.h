#pragma once
// Shows the joystick image whose index is stored under `indexKey` (absent: the first).

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class JoystickSkin : public Component {
 public:
  void OnCreate() override;
  // Bound to skin controls by scene data; re-reads the stored index.
  void Refresh();

  std::vector<Ref<GameObject>> ImageJoystick;
  std::string indexKey;
};

}  // namespace arena

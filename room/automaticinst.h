#pragma once
// Creates a local copy of a template at its object's pose each time it becomes enabled, its
// creation included (hit sparks, trails).

#include <string>

#include "engine/Component.h"

namespace arena {

class automaticinst : public Component {
 public:
  std::string spawnTemplate;  // scene data: the template's name

  void OnEnable() override;
};

}  // namespace arena

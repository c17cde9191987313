#pragma once
// Picks one of the training ground's map variants as the scene starts: the tinted object takes
// that variant's material and the variant's objects appear.

#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace arena {

class RandomMap : public Component {
 public:
  void OnCreate() override;

  std::vector<Color> mat;             // one material (a colour) per variant
  std::vector<Ref<GameObject>> maps;  // at least as long as mat
  Ref<GameObject> tintedObject;       // has a MeshRenderer
  int variant = -1;                   // the pick; -1 before creation or without materials
};

}  // namespace arena

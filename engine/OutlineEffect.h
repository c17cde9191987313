#pragma once
// Draws an outline around the meshes of its object; disabling the component hides it.

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class OutlineEffect : public Component {
 public:
  ~OutlineEffect() override;

  Color outlineColor = Color::White();
  float outlineWidth = 2;  // screen pixels
};

}  // namespace arena

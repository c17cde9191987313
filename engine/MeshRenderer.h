#pragma once
// Draws the mesh of the MeshFilter on the same object in one colour. Nothing is drawn here: the
// desktop client reads it.

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class MeshRenderer : public Component {
 public:
  ~MeshRenderer() override;

  Color color = Color::White();
};

}  // namespace arena

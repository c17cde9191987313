#pragma once
// Placement of a screen element relative to its anchors, in screen units.

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class RectTransform : public Component {
 public:
  ~RectTransform() override;

  // x and y; z is unused.
  Vector3 anchoredPosition;
};

}  // namespace arena

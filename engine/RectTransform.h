#pragma once
// Placement of a screen element on a 1280 x 720 reference canvas that the client scales to fit
// its window, y up: the element's centre sits at `anchoredPosition` from the centre of its
// parent's rectangle (the canvas centre for an element without a rectangle above it).

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class RectTransform : public Component {
 public:
  ~RectTransform() override;

  // x and y; z is unused.
  Vector3 anchoredPosition;
  // Width and height (x and y) in canvas units; 0 lets the client size the element to what it
  // shows.
  Vector3 sizeDelta;
};

}  // namespace arena

#pragma once
// Keeps its object facing the way the main camera faces (name tags, health bars).

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class BillBoardCamera : public Component {
 public:
  void OnFrame() override;

 private:
  // What the last turn was computed from and what it left, so a frame in which none of it
  // changed (a still avatar under a still camera) need not compute the same turn again.
  bool turned_ = false;
  bool hadParent_ = false;
  Vector3 lastDirection_;
  Vector3 lastUp_;
  Quaternion lastParentRotation_;
  Quaternion lastLocalRotation_;
};

}  // namespace arena

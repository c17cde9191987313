#pragma once
// Keeps its object facing the way the main camera faces (name tags, health bars).

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace arena {

class BillBoardCamera : public Component {
 public:
  void OnFrame() override;

 private:
  void Turn(const Quaternion& view);

  // What the last turn was computed from and what it left, so a frame in which none of it
  // changed (a still avatar under a still camera) need not compute the same turn again.
  bool turned_ = false;
  bool hadParent_ = false;
  Vector3 lastDirection_;
  Vector3 lastUp_;
  Quaternion lastParentRotation_;
  Quaternion lastLocalRotation_;
  // The camera's world rotation and the change counts up this object's chain, as the last frame
  // left them: the turn reads nothing else, so while all of them hold even its inputs need not
  // be worked out again.
  TransformChainStamp chain_;
  Quaternion heldView_;
};

}  // namespace arena

/*
 * Turns its object to share the main camera's forward and up directions, instead of aiming it at
 * the camera's position. OnFrame skips the work while the view and the recorded transform chain
 * are unchanged; Turn then compares the exact inputs of the rotation before writing it.
 */
#include "room/BillBoardCamera.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {
void BillBoardCamera::OnFrame() {
  Camera* camera = Camera::Main(engine());
  // Without a main camera the object keeps its last rotation.
  if (camera == nullptr) return;
  const Quaternion view = camera->transform().rotation();
  if (SameBits(view, heldView_) && chain_.Holds()) return;
  Turn(view);
  heldView_ = view;
  chain_.Record(transform());  // after Turn, whose own turn counts as a change
}

void BillBoardCamera::Turn(const Quaternion& view) {
  const Vector3 forward = view * Vector3::Forward();
  const Vector3 up = view * Vector3::Up();
  Transform& t = transform();
  // Transform::LookAt(position + forward, up), step for step, with the position read once.
  const Vector3 position = t.position();
  // Not a plain copy of `forward`: far from the origin the sum rounds, and the result must match
  // LookAt's.
  const Vector3 direction = (position + forward) - position;
  if (direction.SqrMagnitude() == 0) return;
  const Transform* parent = t.parent();
  const Quaternion parentRotation = parent == nullptr ? Quaternion::Identity() : parent->rotation();
  // Having no parent is compared separately, since a parent with identity rotation would look the
  // same.
  if (turned_ && (parent != nullptr) == hadParent_ && SameBits(direction, lastDirection_) &&
      SameBits(up, lastUp_) && SameBits(parentRotation, lastParentRotation_) &&
      SameBits(t.localRotation(), lastLocalRotation_)) {
    return;
  }
  t.SetRotation(Quaternion::LookRotation(direction, up));
  turned_ = true;
  hadParent_ = parent != nullptr;
  lastDirection_ = direction;
  lastUp_ = up;
  lastParentRotation_ = parentRotation;
  // Read back after the write, so a later turn from outside shows up as a difference.
  lastLocalRotation_ = t.localRotation();
}

}  // namespace arena

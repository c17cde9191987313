#include "room/BillBoardCamera.h"

#include <cstring>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {
namespace {

// Bit for bit, so that a cached turn is only reused for exactly the inputs it came from.
template <class T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// A transform's world pose is worked out from the local fields up its chain alone, and each of
// them counts its changes, a new parent included; so equal counts at every level, starting from
// this same object, mean the same chain in the same poses.
bool BillBoardCamera::ChainUnchanged() const {
  std::size_t depth = 0;
  for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent()) {
    if (depth == chainDepth_ || o->transform().version() != chainVersions_[depth]) return false;
    ++depth;
  }
  return depth == chainDepth_;
}

void BillBoardCamera::RecordChain() {
  std::size_t depth = 0;
  for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent()) {
    if (depth == kChainLimit) {
      chainHeld_ = false;
      return;
    }
    chainVersions_[depth++] = o->transform().version();
  }
  chainDepth_ = depth;
  chainHeld_ = true;
}

void BillBoardCamera::OnFrame() {
  Camera* camera = Camera::Main(engine());
  if (camera == nullptr) return;
  const Quaternion view = camera->transform().rotation();
  if (chainHeld_ && Same(view, heldView_) && ChainUnchanged()) return;
  Turn(view);
  heldView_ = view;
  RecordChain();  // after Turn, whose own turn counts as a change
}

void BillBoardCamera::Turn(const Quaternion& view) {
  const Vector3 forward = view * Vector3::Forward();
  const Vector3 up = view * Vector3::Up();
  Transform& t = transform();
  // Transform::LookAt(position + forward, up), step for step, with the position read once.
  const Vector3 position = t.position();
  const Vector3 direction = (position + forward) - position;
  if (direction.SqrMagnitude() == 0) return;
  const Transform* parent = t.parent();
  const Quaternion parentRotation = parent == nullptr ? Quaternion::Identity() : parent->rotation();
  if (turned_ && (parent != nullptr) == hadParent_ && Same(direction, lastDirection_) &&
      Same(up, lastUp_) && Same(parentRotation, lastParentRotation_) &&
      Same(t.localRotation(), lastLocalRotation_)) {
    return;
  }
  t.SetRotation(Quaternion::LookRotation(direction, up));
  turned_ = true;
  hadParent_ = parent != nullptr;
  lastDirection_ = direction;
  lastUp_ = up;
  lastParentRotation_ = parentRotation;
  lastLocalRotation_ = t.localRotation();
}

}  // namespace arena

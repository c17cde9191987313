/*
 * Ties a collider's place in the physics world to its enabled state, and finds the body it belongs
 * to.
 */
#include "engine/Collider.h"

#include <btBulletCollisionCommon.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PhysicsWorld.h"
#include "engine/Rigidbody.h"

namespace arena {

Collider::Collider() = default;

Collider::~Collider() {
  if (world_ != nullptr) world_->Unregister(*this);
}

void Collider::OnEnable() {
  engine().physics().Register(*this);
}

void Collider::OnDisable() {
  if (world_ != nullptr) world_->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Once resolved, the cached body answers, null included for a static collider; until then the
  // parents are searched, nearest first.
  if (world_ != nullptr && resolved_) return body_;
  for (const GameObject* o = &gameObject(); o != nullptr; o = o->parent()) {
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb != nullptr && rb->isActiveAndEnabled()) {
      return rb;
    }
  }
  return nullptr;
}

}  // namespace arena

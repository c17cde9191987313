#pragma once
// Base of the collision shapes. A collider without a Rigidbody on its object or a parent is
// static: it follows its transform when game code moves it and never reports another static
// collider. Sizes are in metres in the object's space and scale with the object.
//
// A trigger reports overlaps instead of pushing back: OnTriggerEnter in the first step of an
// overlap, OnTriggerStay in every step of it (the first included), on both sides. Touching solid
// colliders report OnCollisionStay every step. The hooks reach the collider's object and, when
// it differs, the object of its Rigidbody. A pair takes part only when at least one side has a
// Rigidbody; two solid colliders meet only when at least one side is a dynamic body.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

class btCollisionObject;
class btCollisionShape;

namespace arena {

class PhysicsWorld;
class Rigidbody;
class Transform;

class Collider : public Component {
 public:
  ~Collider() override;

  // Scene data; a change takes effect at the next physics step.
  bool isTrigger = false;
  Vector3 center;  // metres, in the object's space

  // The nearest enabled Rigidbody on this object or a parent; null for a static collider.
  // Bodies are found when the collider or the body is enabled: after re-parenting a collider
  // under another body, disable and enable it.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() final;
  void OnDisable() final;

 protected:
  Collider();

  // The subclass's shape parameters: its public fields are bound to these, so every step's
  // check for a changed shape reads them here, beside the other fields it reads, instead of
  // asking the subclass. Any change rebuilds the shape at the next step.
  Vector3 shapeParams_;

  // Builds the shape around the origin for an object whose world scale is `scale` (all >= 0).
  virtual std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const = 0;

 private:
  friend class PhysicsWorld;

  // Everything below belongs to the physics world while the collider is registered. What every
  // step reads of a collider that did not move comes first, next to the scene data above, so it
  // takes few cache lines.
  bool resolved_ = false;  // body found and Bullet objects made
  bool builtTrigger_ = false;
  // Sync found the recorded pose held at its last pass: a part of a body then has the local pose
  // it had when the body was last placed.
  bool poseHeld_ = false;
  Vector3 builtParams_;  // shapeParams_ the shape was made with
  // The centre and the transforms from this object up as they were when the pose was last looked
  // at: lastPosition_ worked out for an own Bullet object, the world scale checked for a part of
  // a body.
  Vector3 poseCenter_;
  TransformChainStamp poseChain_;
  PhysicsWorld* world_ = nullptr;
  std::uint64_t physicsId_ = 0;  // registration order; new on every enable
  Rigidbody* body_ = nullptr;    // attached body, once resolved
  std::size_t worldIndex_ = 0;
  Vector3 builtScale_;
  std::unique_ptr<btCollisionShape> shape_;
  // Own Bullet object of a static collider or a trigger; solid colliders of a body are children
  // of the body's compound shape instead.
  std::unique_ptr<btCollisionObject> object_;
  int childIndex_ = -1;
  Vector3 lastPosition_;  // pose last given to Bullet: own object world pose, or body-local pose
  Quaternion lastRotation_;

  // Where on a receiving object (this one, then the body's) the components that may take a
  // trigger or collision hook sit, so a step's callbacks pass over the rest.
  struct Listeners {
    const GameObject* object = nullptr;
    std::size_t count = 0;  // how many components the object had when listed
    Ref<Component> last;    // and the last of them
    // The engine's scene stamp when the list was last found current, and when the object was
    // last found clear of any pending destruction up its chain; both move with every change of
    // the components or of a destruction mark.
    std::uint64_t listedStamp = 0;
    std::uint64_t clearStamp = 0;
    std::vector<std::uint32_t> positions[3];  // by PhysicsWorld::Hook
  };
  Listeners listeners_[2];
};

}  // namespace arena

#pragma once
// A body moved by the physics world. Units: kg, metres, seconds, m/s, rad/s, newtons.
// Its shape is made of the solid colliders on its object and on children that have no body of
// their own; its triggers ride along. Without a solid collider it moves as a point that touches
// nothing. Setting the object's transform from game code teleports the body at the next physics
// step, keeping its velocity.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace arena {

class Collider;
class PhysicsWorld;

enum class ForceMode {
  Force,    // newtons, spread over the next physics step: dv = F / m × dt
  Impulse,  // newton-seconds, at once: dv = J / m
};

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Scene data; a change takes effect at the next physics step.
  float mass = 1;             // kg; values below 1e-6 count as 1e-6
  float drag = 0;             // 1/s: every step divides the velocity by (1 + drag × dt)
  float angularDrag = 0.05f;  // 1/s, the same for the angular velocity
  bool useGravity = true;
  // Moved only through its transform: pushes dynamic bodies, is pushed by nothing.
  bool isKinematic = false;
  // Rotation locks about the world axes; all three keep an avatar upright.
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;

  // Readable and settable at any time, also before the body's first step. A kinematic body's
  // velocity is the motion of its transform over the last step.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& velocity);
  Vector3 angularVelocity() const;  // about the world axes; locked axes read 0
  void SetAngularVelocity(const Vector3& angularVelocity);
  // No effect on a kinematic body.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;

  float EffectiveMass() const;
  Vector3 AngularFactor() const;

  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCollisionShape> pointShape_;  // stands in for a body without solid colliders
  std::unique_ptr<btCompoundShape> compound_;     // only for two or more solid colliders

  // Everything below belongs to the physics world while the body is registered.
  PhysicsWorld* world_ = nullptr;
  std::size_t worldIndex_ = 0;
  bool built_ = false;  // compound made and the body added to the Bullet world
  bool builtKinematic_ = false;
  float builtMass_ = 0;
  std::vector<Collider*> solids_;  // the shape's parts, in compound child order
  // Pose of the Bullet body in the object's frame (unscaled): the collider's own pose for a
  // single collider, the centre of mass of a compound.
  Vector3 offsetPosition_;
  Quaternion offsetRotation_;
  Vector3 lastPosition_;  // object pose after the last write-back or push
  Quaternion lastRotation_;
  // What Bullet last worked out for a kinematic body that stood still over a step: the pose
  // (basis rows, then origin, four floats each as Bullet keeps them), the step and the
  // velocities. Bullet derives them from the two poses and the step alone, so standing still
  // there again gives the same ones.
  bool restSaved_ = false;
  float restStep_ = 0;
  float restPose_[16] = {};
  float restLinear_[4] = {};
  float restAngular_[4] = {};
};

}  // namespace arena

#include "engine/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/Engine.h"
#include "engine/PhysicsWorld.h"

namespace arena {

namespace {
constexpr float kMinMass = 1e-6f;
constexpr float kPointRadius = 0.05f;
}  // namespace

Rigidbody::Rigidbody() : pointShape_(std::make_unique<btSphereShape>(kPointRadius)) {
  btVector3 inertia;
  pointShape_->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, pointShape_.get(), inertia);
  body_ = std::make_unique<btRigidBody>(info);
  // The world hands out gravity per body, so useGravity and SetGravity meet in one place.
  body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body_->forceActivationState(DISABLE_DEACTIVATION);
}

Rigidbody::~Rigidbody() {
  if (world_ != nullptr) world_->Unregister(*this);
}

void Rigidbody::OnEnable() {
  engine().physics().Register(*this);
}

void Rigidbody::OnDisable() {
  if (world_ != nullptr) world_->Unregister(*this);
}

float Rigidbody::EffectiveMass() const {
  return mass >= kMinMass ? mass : kMinMass;
}

Vector3 Rigidbody::AngularFactor() const {
  return {freezeRotationX ? 0.0f : 1.0f, freezeRotationY ? 0.0f : 1.0f,
          freezeRotationZ ? 0.0f : 1.0f};
}

Vector3 Rigidbody::velocity() const {
  const btVector3& v = body_->getLinearVelocity();
  return {v.x(), v.y(), v.z()};
}

void Rigidbody::SetVelocity(const Vector3& v) {
  body_->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

Vector3 Rigidbody::angularVelocity() const {
  const btVector3& w = body_->getAngularVelocity();
  Vector3 f = AngularFactor();
  return {w.x() * f.x, w.y() * f.y, w.z() * f.z};
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  Vector3 f = AngularFactor();
  body_->setAngularVelocity(btVector3(w.x * f.x, w.y * f.y, w.z * f.z));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      // Bullet holds it until the next step, which divides by the mass in force then.
      body_->applyCentralForce(btVector3(force.x, force.y, force.z));
      break;
    case ForceMode::Impulse:
      // By hand, so a mass set in scene data counts before the body's first step.
      SetVelocity(velocity() + force / EffectiveMass());
      break;
  }
}

}  // namespace arena

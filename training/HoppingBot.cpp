/*
 * Steers toward a stored point and runs a separate jump clock, both set up at creation. Each frame
 * moves first, then turns using the new position, then checks the jump deadline. Arrival and a
 * fired jump each draw their own replacement value.
 */
#include "training/HoppingBot.h"

#include "engine/Engine.h"

namespace arena {

void HoppingBot::OnCreate() {
  rb = gameObject().GetComponent<Rigidbody>();
  nextJumpTime = engine().time() + NextInterval();
  PickWanderPoint();
}

void HoppingBot::OnFrame() {
  Engine& e = engine();
  player = e.FindWithTag("Player");

  Transform& t = transform();
  Vector3 position = t.position();
  Vector3 toTarget = randomPosition - position;
  float distance = toTarget.Magnitude();
  float step = moveSpeed * e.deltaTime();
  // The last step lands exactly on the point; taking this branch at distance 0 also avoids
  // dividing by zero.
  position = distance <= step ? randomPosition : position + toTarget * (step / distance);
  t.SetPosition(position);
  if (Vector3::Distance(position, randomPosition) < kArrived) PickWanderPoint();

  if (player) {
    Vector3 facing = player->transform().position() - position;
    facing.y = 0;
    // With y cleared, a player straight above or below leaves no direction to look in, so the
    // rotation stays.
    if (facing.Magnitude() > 1e-6f) t.SetRotation(Quaternion::LookRotation(facing));
  }

  if (e.time() >= nextJumpTime) {
    Jump();
    nextJumpTime = e.time() + NextInterval();
  }
}

void HoppingBot::PickWanderPoint() {
  Random& r = engine().random();
  float x = r.Range(-kWanderHalfX, kWanderHalfX);
  float z = r.Range(-kWanderHalfZ, kWanderHalfZ);
  randomPosition = Vector3(x, transform().position().y, z);
}

void HoppingBot::Jump() {
  float force = engine().random().Range(minJumpForce, maxJumpForce);
  if (rb) rb->AddForce(Vector3::Up() * force, ForceMode::Impulse);
}

double HoppingBot::NextInterval() {
  return engine().random().Range(minJumpInterval, maxJumpInterval);
}

}  // namespace arena

#pragma once
// A training bot that wanders to random points of the arena, keeps facing the player and jumps
// at random intervals.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Rigidbody.h"

namespace arena {

class HoppingBot : public Component {
 public:
  // Half sizes of the area wander points are drawn from, in world units.
  static constexpr float kWanderHalfX = 55;
  static constexpr float kWanderHalfZ = 66;
  static constexpr float kArrived = 0.1f;

  void OnCreate() override;
  void OnFrame() override;

  float moveSpeed = 3;  // units per second
  float minJumpForce = 5;
  float maxJumpForce = 10;
  float minJumpInterval = 2;  // seconds
  float maxJumpInterval = 5;

  Ref<Rigidbody> rb;
  Ref<GameObject> player;
  double nextJumpTime = 0;  // game time
  Vector3 randomPosition;

 private:
  void PickWanderPoint();
  void Jump();
  double NextInterval();
};

}  // namespace arena

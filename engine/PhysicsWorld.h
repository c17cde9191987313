#pragma once
// The physics world of one engine: rigid bodies and colliders, stepped at the fixed step.

namespace arena {

class Engine;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  // One fixed step of `dt` seconds, then the trigger and collision callbacks of that step.
  void Step(float dt);

 private:
  Engine& engine_;
};

}  // namespace arena

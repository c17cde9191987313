#include "engine/PhysicsWorld.h"

namespace arena {

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {
  (void)engine_;
}

}  // namespace arena

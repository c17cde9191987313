/*
 * Multiplies speed by deltaTime, so travel follows elapsed time, not step count.
 */
#include "room/GoForward.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {

void GoForward::OnPhysicsStep() {
  transform().Translate(transform().forward() * (speed * engine().deltaTime()));
}

}  // namespace arena

/*
 * Keeps no handle to what it spawns, so disabling removes no earlier copy.
 */
#include "room/automaticinst.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {

void automaticinst::OnEnable() {
  engine().Instantiate(spawnTemplate, transform().position(), transform().rotation());
}

}  // namespace arena

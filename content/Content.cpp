#include "content/Content.h"

#include "content/SampleScene.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterRoomContent(engine, DefaultRoomContent());
}

}  // namespace arena

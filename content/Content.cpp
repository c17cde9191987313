#include "content/Content.h"

#include "content/FrontendContent.h"
#include "content/SampleScene.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterRoomContent(engine, DefaultRoomContent());
  RegisterFrontendContent(engine);
}

}  // namespace arena

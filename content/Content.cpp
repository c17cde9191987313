#include "content/Content.h"

#include "content/FrontendContent.h"
#include "content/SampleScene.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterContent(engine, DefaultRoomContent());
}

void RegisterContent(Engine& engine, RoomContentOptions room) {
  RegisterRoomContent(engine, std::move(room));
  RegisterFrontendContent(engine);
}

}  // namespace arena

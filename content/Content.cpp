#include "content/Content.h"

#include "content/MatchContent.h"
#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RoomContentOptions room = DefaultRoomContent();
  RegisterRoomContent(engine, room);
  RegisterServicesContent(engine);
  RegisterMatchContent(engine, room, DefaultMatchContent());
}

}  // namespace arena

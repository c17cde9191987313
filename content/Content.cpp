#include "content/Content.h"

#include "content/FrontendContent.h"
#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterContent(engine, DefaultRoomContent(), ServicesContentSettings::Load());
}

void RegisterContent(Engine& engine, RoomContentOptions room,
                     const ServicesContentSettings& services) {
  RegisterRoomContent(engine, std::move(room));
  RegisterServicesContent(engine, services);
  // After the room's content: its stand-in exit scenes give way to the front end's.
  RegisterFrontendContent(engine);
}

}  // namespace arena

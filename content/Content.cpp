#include "content/Content.h"

#include "content/FrontendContent.h"
#include "content/MatchContent.h"
#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterContent(engine, DefaultRoomContent(), ServicesContentSettings::Load());
}

void RegisterContent(Engine& engine, RoomContentOptions room,
                     const ServicesContentSettings& services) {
  RegisterRoomContent(engine, room);
  RegisterServicesContent(engine, services);
  MatchContentOptions match = DefaultMatchContent();
  match.services = services.services;
  RegisterMatchContent(engine, room, std::move(match));
  // After the room's and the match's content: the room's stand-in exit scenes give way to the
  // front end's.
  RegisterFrontendContent(engine);
}

}  // namespace arena

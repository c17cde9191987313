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
  RegisterFrontendContent(engine);
  RegisterServicesContent(engine, services);
}

}  // namespace arena

#include "content/Content.h"

#include "content/FrontendContent.h"
#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterRoomContent(engine, DefaultRoomContent());
  RegisterServicesContent(engine);
  // After the room's content: its stand-in exit scenes give way to the front end's.
  RegisterFrontendContent(engine);
}

}  // namespace arena

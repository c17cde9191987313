#include "content/Content.h"

#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterRoomContent(engine, DefaultRoomContent());
  RegisterServicesContent(engine);
}

}  // namespace arena

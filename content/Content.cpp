#include "content/Content.h"

#include "content/ServicesContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterServicesContent(engine);
}

}  // namespace arena

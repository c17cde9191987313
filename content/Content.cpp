#include "content/Content.h"

#include "content/FrontendContent.h"

namespace arena {

void RegisterContent(Engine& engine) {
  RegisterFrontendContent(engine);
}

}  // namespace arena

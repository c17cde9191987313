#include "services/ToastMessage.h"

#include "engine/Engine.h"
#include "engine/Platform.h"

namespace arena::services {

void ShowToast(Engine& engine, std::string message) {
  // The short duration is the widget's 2 seconds.
  engine.platform().ShowToast(std::move(message), false, engine.time());
}

}  // namespace arena::services

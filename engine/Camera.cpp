#include "engine/Camera.h"

#include "engine/Engine.h"

namespace arena {

Camera::~Camera() = default;

Camera* Camera::Main(const Engine& engine) {
  Camera* firstActive = nullptr;
  for (GameObject* object : engine.AllObjects()) {
    for (Camera* camera : object->GetComponents<Camera>()) {
      if (!camera->isActiveAndEnabled()) continue;
      if (object->CompareTag("MainCamera")) return camera;
      if (firstActive == nullptr) firstActive = camera;
    }
  }
  return firstActive;
}

}  // namespace arena

#include "engine/Camera.h"

#include "engine/Engine.h"

namespace arena {

Camera::~Camera() = default;

Camera* Camera::Main(const Engine& engine) {
  // Every billboard asks each frame; the answer holds while nothing it reads has changed.
  if (engine.mainCameraScene_ == engine.sceneStamp() &&
      engine.mainCameraEnables_ == engine.enableStamp_) {
    return engine.mainCamera_;
  }
  // The cameras in the order a scan of the scene would meet them: by object in creation order,
  // then by place on the object.
  auto before = [](const Camera* a, const Camera* b) {
    const GameObject& x = a->gameObject();
    const GameObject& y = b->gameObject();
    if (&x != &y) return x.sceneIndex_ < y.sceneIndex_;
    for (const auto& c : x.components()) {
      if (c.get() == a) return true;
      if (c.get() == b) return false;
    }
    return false;
  };
  Camera* tagged = nullptr;
  Camera* firstActive = nullptr;
  for (Camera* camera : engine.cameras_) {
    const GameObject& object = camera->gameObject();
    if (object.IsPendingDestroy() || !camera->isActiveAndEnabled()) continue;
    if (firstActive == nullptr || before(camera, firstActive)) firstActive = camera;
    // Compared in place: every billboard asks each frame, and a literal would make a string.
    if (object.tag() == "MainCamera" && (tagged == nullptr || before(camera, tagged))) {
      tagged = camera;
    }
  }
  engine.mainCamera_ = tagged != nullptr ? tagged : firstActive;
  engine.mainCameraScene_ = engine.sceneStamp();
  engine.mainCameraEnables_ = engine.enableStamp_;
  return engine.mainCamera_;
}

}  // namespace arena

#pragma once
// Widens the view while the local avatar walks (preference "jalan" = 1): the main camera's field
// of view eases towards 85 degrees while walking and 60 otherwise, and the walk effect shows
// while walking.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace arena {

class GameObject;

class CameraFOVController : public Component {
 public:
  // Scene data.
  float fovSpeed = 5;
  Ref<Camera> mainCamera;  // the scene's main camera, taken on creation
  float targetFOV = 0;     // degrees
  Ref<GameObject> walkEffect;

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace arena

#pragma once
// A camera: the object's transform is its pose; the field of view is vertical, in degrees.

#include "engine/Component.h"

namespace arena {

class Engine;

class Camera : public Component {
 public:
  ~Camera() override;

  // The scene's main camera: the first active and enabled camera on an object tagged
  // "MainCamera", else the first active and enabled camera, in creation order. Null when there is
  // none.
  static Camera* Main(const Engine& engine);

  float fieldOfView = 60;
};

}  // namespace arena

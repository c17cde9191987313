#pragma once
// The general scene changer that scene controls call: at once, or after `timer` seconds to the
// configured scene.

#include <string>

#include "engine/Component.h"

namespace arena {

class sc : public Component {
 public:
  void OnCreate() override;
  // With a positive `timer`, loads `sceneName` after `timer` seconds and ignores `scene`;
  // otherwise loads `scene` now.
  void ChangeScene(const std::string& scene);
  void LoadConfiguredScene();

  float timer = 0;  // seconds
  std::string sceneName;
  bool loadOnStart = false;
};

}  // namespace arena

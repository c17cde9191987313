/*
 * Delayed and start-up loads both end in LoadConfiguredScene, which reads sceneName when it runs;
 * start-up loading ignores timer.
 */
#include "frontend/sc.h"

#include "engine/Engine.h"

namespace arena {

void sc::OnCreate() {
  if (loadOnStart) LoadConfiguredScene();
}

void sc::ChangeScene(const std::string& scene) {
  if (timer > 0) {
    Invoke(&sc::LoadConfiguredScene, timer);
    return;
  }
  engine().LoadScene(scene);
}

void sc::LoadConfiguredScene() {
  engine().LoadScene(sceneName);
}

}  // namespace arena

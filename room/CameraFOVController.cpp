/*
 * Sets the field of view at once on creation, then eases it each frame towards a target chosen
 * from the preference.
 */
#include "room/CameraFOVController.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"

namespace arena {

void CameraFOVController::OnCreate() {
  mainCamera = Camera::Main(engine());
  targetFOV = engine().prefs().GetInt("jalan") == 1 ? 70 : 84;
  if (Camera* camera = mainCamera.get()) camera->fieldOfView = targetFOV;
}

void CameraFOVController::OnFrame() {
  bool walking = engine().prefs().GetInt("jalan") == 1;
  targetFOV = walking ? 85 : 60;
  if (GameObject* effect = walkEffect.get()) effect->SetActive(walking);
  if (Camera* camera = mainCamera.get()) {
    // At speed 5 a 0.1 s frame closes half the gap; the clamp stops a long frame from
    // overshooting.
    float share = Clamp(fovSpeed * engine().deltaTime(), 0, 1);
    camera->fieldOfView += (targetFOV - camera->fieldOfView) * share;
  }
}

}  // namespace arena

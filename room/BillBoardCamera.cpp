#include "room/BillBoardCamera.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace arena {

void BillBoardCamera::OnFrame() {
  Camera* camera = Camera::Main(engine());
  if (camera == nullptr) return;
  const Transform& view = camera->transform();
  transform().LookAt(transform().position() + view.forward(), view.up());
}

}  // namespace arena

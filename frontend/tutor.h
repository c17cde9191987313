#pragma once
// Hides two tutorial objects and shows them again 35 s later, so the player reads the first
// steps before the next ones appear.

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace arena {

class tutor : public Component {
 public:
  static constexpr float kRevealDelay = 35;

  void OnCreate() override;
  // Hides both objects and schedules a reveal; an earlier pending reveal still fires.
  void HideAndScheduleShow();
  void ShowDelayedObjects();

  Ref<GameObject> firstDelayedObject;
  Ref<GameObject> secondDelayedObject;
};

}  // namespace arena

#pragma once
// Plays the team-choice animation when a team button goes down and clears the intro after it.

#include "engine/Component.h"

namespace arena {

class Animator;
class GameObject;

class TeamSelectIntro : public Component {
 public:
  Ref<Animator> teamPanelAnimator;
  Ref<Animator> cameraAnimator;
  Ref<GameObject> introObject;

  void OnFrame() override;
  void DestroyIntro();
};

}  // namespace arena

/*
 * Waits for the "Blue" or "Red" button, starts both animations and leaves the intro's removal to a
 * delayed call.
 */
#include "match/TeamSelectIntro.h"

#include "engine/Animator.h"
#include "engine/Engine.h"

namespace arena {

void TeamSelectIntro::OnFrame() {
  const Input& input = engine().input();
  if (!input.GetButtonDown("Blue") && !input.GetButtonDown("Red")) return;
  if (teamPanelAnimator) teamPanelAnimator->Play("teamdoneselect");
  if (cameraAnimator) cameraAnimator->Play("camo");
  Invoke(&TeamSelectIntro::DestroyIntro, 2);
}

void TeamSelectIntro::DestroyIntro() {
  // Each press queues another call, so an earlier one may already have destroyed the object.
  if (introObject) engine().Destroy(*introObject);
}

}  // namespace arena

/*
 * Passes `actionName` and `dur` to AnimSync in the frame the button goes down, and skips
 * references that are unset.
 */
#include "room/ButtonAnimation.h"

#include "engine/Engine.h"
#include "room/AnimSync.h"

namespace arena {

void ButtonAnimation::OnFrame() {
  if (!engine().input().GetButtonDown(actionName)) return;
  if (AnimSync* sync = animSync.get()) sync->Play(actionName, dur);
}

void ButtonAnimation::Shake() {
  if (Animator* a = shakeAnimator.get()) a->Play("GameUtility");
}

}  // namespace arena

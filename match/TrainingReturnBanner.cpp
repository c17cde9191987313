/*
 * Polls the preference each frame and, on finding 1, resets it before switching the objects, so
 * one mark causes one switch.
 */
#include "match/TrainingReturnBanner.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void TrainingReturnBanner::OnFrame() {
  PrefStore& prefs = engine().prefs();
  if (prefs.GetInt("kntl") != 1) return;
  prefs.SetInt("kntl", 0);
  for (const Ref<GameObject>& o : noticeObjects) {
    if (o) o->SetActive(true);
  }
  for (const Ref<GameObject>& o : hiddenObjects) {
    if (o) o->SetActive(false);
  }
}

}  // namespace arena

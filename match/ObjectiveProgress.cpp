/*
 * Redraws the objective every frame from progress, phase and locked, so other components only
 * change those fields and the scene follows on the next frame.
 */
#include "match/ObjectiveProgress.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/TextLabel.h"

namespace arena {
namespace {

void SetActive(const Ref<GameObject>& o, bool active) {
  if (o) o->SetActive(active);
}

void ShowAt(const std::vector<Ref<GameObject>>& list, std::int32_t index) {
  // A phase without an entry in the list shows nothing.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
    SetActive(list[static_cast<std::size_t>(index)], true);
  }
}

}  // namespace

void ObjectiveProgress::AddProgress() {
  // From 0 it takes 20 calls to reach the 100 that OnFrame tests for.
  progress += 5;
}

void ObjectiveProgress::OnFrame() {
  if (progressLabel) progressLabel->text = std::to_string(progress) + "/100";
  if (locked) {
    SetActive(openObjectA, false);
    SetActive(openObjectB, false);
  } else {
    SetActive(openObjectA, true);
    SetActive(openObjectB, true);
    if (progress >= 100) {
      SetActive(progressingObject, false);
      ShowAt(readyObjects, phase);
      ShowAt(readyExtras, phase);
    } else {
      SetActive(progressingObject, true);
    }
  }
  // Runs after the open objects were handled, so they disappear one frame later. Unlocking in the
  // final phase lasts a single frame.
  if (phase == kFinalPhase) {
    SetActive(hiddenAtFinalPhase, false);
    locked = true;
  }
}

}  // namespace arena

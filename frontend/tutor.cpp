/*
 * Creation starts one hide-and-reveal cycle through Invoke. Either object may be unset, and each
 * reference is tested again when the reveal runs.
 */
#include "frontend/tutor.h"

namespace arena {

void tutor::OnCreate() {
  HideAndScheduleShow();
}

void tutor::HideAndScheduleShow() {
  if (firstDelayedObject) firstDelayedObject->SetActive(false);
  if (secondDelayedObject) secondDelayedObject->SetActive(false);
  Invoke(&tutor::ShowDelayedObjects, kRevealDelay);
}

void tutor::ShowDelayedObjects() {
  if (firstDelayedObject) firstDelayedObject->SetActive(true);
  if (secondDelayedObject) secondDelayedObject->SetActive(true);
}

}  // namespace arena

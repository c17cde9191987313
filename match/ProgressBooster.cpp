/*
 * Adds 5 to the linked objective's progress, or nothing without one.
 */
#include "match/ProgressBooster.h"

#include "match/ObjectiveProgress.h"

namespace arena {

void ProgressBooster::Boost() {
  if (objective) objective->progress += 5;
}

}  // namespace arena

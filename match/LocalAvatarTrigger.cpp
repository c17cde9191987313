#include "match/LocalAvatarTrigger.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "match/Teams.h"

namespace arena {

void LocalAvatarTrigger::OnTriggerStay(Collider& other) {
  for (GameObject* o = &other.gameObject(); o != nullptr; o = o->parent()) {
    if (HasTag(*o, kPlayerTag)) {
      if (IsLocallyOwned(*o)) lastContact_ = engine().time();
      return;
    }
  }
}

void LocalAvatarTrigger::OnFrame() {
  const double now = engine().time();
  // Contacts come every physics step; a frame without a step in it must not count as leaving.
  const bool present = lastContact_ >= 0 && now - lastContact_ <= 2.5 * engine().fixedDeltaTime();
  const bool entered = present && !inside_;
  inside_ = present;
  if (!present) return;
  if (entered || (repeatSeconds > 0 && now >= nextRepeat_)) {
    nextRepeat_ = now + repeatSeconds;
    if (action) action();
  }
}

}  // namespace arena

/*
 * Polls the guarded amount each frame; on failure it logs the volume's name before destroying both
 * objects.
 */
#include "match/DamageSource.h"

#include "engine/Engine.h"

namespace arena {

void DamageSource::OnFrame() {
  if (damage.Intact()) return;
  engine().log().Error("hit volume \"" + gameObject().name() + "\" failed its damage check");
  if (linkedObject) engine().Destroy(*linkedObject);
  engine().Destroy(gameObject());
}

}  // namespace arena

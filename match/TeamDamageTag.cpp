/*
 * Each frame the owning peer takes the damage from its game manager, and every peer then puts its
 * current damage and team tag on the object.
 */
#include "match/TeamDamageTag.h"

#include "engine/Engine.h"
#include "match/DamageSource.h"
#include "match/GameManager.h"
#include "match/Teams.h"

namespace arena {

const PropertyTable* TeamDamageTag::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<TeamDamageTag, Text>("TeamCode", &TeamDamageTag::teamCode, &TeamDamageTag::TeamCode);
    t.Add<TeamDamageTag, std::int32_t>("DamageValue", &TeamDamageTag::DamageValue,
                                       &TeamDamageTag::DamageValue);
    return t;
  }();
  return &table;
}

void TeamDamageTag::OnFrame() {
  if (IsLocallyOwned(gameObject())) {
    if (GameManager* gm = GameManager::Find(engine())) damageValue = gm->skillDamage.Get();
  }
  // A value below 1 is not passed on, so the source keeps the damage it has.
  if (damageValue >= 1 && damageSource) damageSource->damage.Set(damageValue);
  gameObject().SetTag(TeamTag(teamCode));
}

}  // namespace arena

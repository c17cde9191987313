#pragma once
// Stamps a spawned attack object with its attacker's team and skill damage; both travel as the
// bindable `TeamCode` and `DamageValue`.

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace arena {

class DamageSource;

class TeamDamageTag : public Component {
 public:
  std::string teamCode;
  Ref<DamageSource> damageSource;
  std::int32_t damageValue = 0;

  Text TeamCode() const { return teamCode; }
  void TeamCode(const Text& code) { teamCode = code.value_or(""); }
  std::int32_t DamageValue() const { return damageValue; }
  void DamageValue(std::int32_t value) { damageValue = value; }
  const PropertyTable* properties() const override;

  void OnFrame() override;
};

}  // namespace arena

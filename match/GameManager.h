#pragma once
// The local player's hero stats and a few scene objects that several match components use; on
// the scene object "GameController". The four stats are guarded: HeroStatsSync spreads them to
// the room, so an edited stat is refused there.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Guarded.h"

namespace arena {

class GameObject;
class ObjectiveProgress;

class GameManager : public Component {
 public:
  Ref<GameObject> respawnOverlay;
  Guarded<std::int32_t> basicDamage;
  Guarded<std::int32_t> skillDamage;
  Guarded<std::int32_t> maxHealth;
  Guarded<std::int32_t> speedBonus;
  std::vector<std::int32_t> basicDamagePerHero;
  std::vector<std::int32_t> skillDamagePerHero;
  std::vector<std::int32_t> maxHealthPerHero;
  Ref<GameObject> baseZoneObjectA;
  Ref<GameObject> baseZoneObjectB;
  Ref<ObjectiveProgress> objective;

  // False when one of the four stats was edited behind the game's back.
  bool StatsIntact() const;

  // The scene's manager, found by the object name "GameController"; null when there is none.
  static GameManager* Find(const Engine& engine);

  void OnCreate() override;
};

}  // namespace arena

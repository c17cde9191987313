/*
 * Picks three of the local player's stats from per-hero tables at creation, using the hero index
 * saved under "hro". The speed bonus has no table and keeps its scene value.
 */
#include "match/GameManager.h"

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {
namespace {

void TakeFromTable(Guarded<std::int32_t>& stat, const std::vector<std::int32_t>& table, int index) {
  // With two entries, index 2 or -1 leaves the stat as it was.
  if (index >= 0 && static_cast<std::size_t>(index) < table.size()) {
    stat.Set(table[static_cast<std::size_t>(index)]);
  }
}

}  // namespace

bool GameManager::StatsIntact() const {
  return basicDamage.Intact() && skillDamage.Intact() && maxHealth.Intact() && speedBonus.Intact();
}

GameManager* GameManager::Find(const Engine& engine) {
  GameObject* o = engine.Find("GameController");
  return o == nullptr ? nullptr : o->GetComponent<GameManager>();
}

void GameManager::OnCreate() {
  const int hero = engine().prefs().GetInt("hro");
  TakeFromTable(basicDamage, basicDamagePerHero, hero);
  TakeFromTable(skillDamage, skillDamagePerHero, hero);
  TakeFromTable(maxHealth, maxHealthPerHero, hero);
}

}  // namespace arena

#pragma once
// The per-hero match tables a designer edits, read from content/MatchHeroes.json at start and
// checked field by field; a wrong file stops the program with the file, the hero and the field.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

class MatchHeroTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HeroStats {
  std::string name;
  std::int32_t startHealth = 0;
  std::int32_t maxHealth = 0;
  std::int32_t basicDamage = 0;
  std::int32_t skillDamage = 0;
  float cooldown = 0;  // seconds
  bool mage = false;
  bool sprinter = false;
};

struct MatchHeroTable {
  std::vector<HeroStats> heroes;  // by hero index
  std::int32_t speedBonus = 0;

  std::vector<std::int32_t> StartHealth() const;
  std::vector<std::int32_t> MaxHealth() const;
  std::vector<std::int32_t> BasicDamage() const;
  std::vector<std::int32_t> SkillDamage() const;
  std::vector<float> Cooldowns() const;
};

// The table file shipped with the game: MatchHeroes.json in ARENA_CONTENT_DIR (the environment)
// or else in the source tree's content/ folder.
std::string MatchHeroTablePath();
// Reads and checks the file; `heroCount` is how many heroes the avatar carries.
MatchHeroTable LoadMatchHeroTable(const std::string& path, int heroCount);
// Checks a table's text; `source` names it in errors.
MatchHeroTable ParseMatchHeroTable(std::string_view text, const std::string& source, int heroCount);

}  // namespace arena

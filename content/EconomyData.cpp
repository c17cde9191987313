/*
 * Turns the three JSON texts into one checked EconomyData. LoadEconomyData reads the files and
 * passes their texts to ParseEconomyData, which takes the shop first because the cooldown lists
 * are checked against the number of heroes. The first fault throws, so a caller gets a complete
 * table or none.
 */
#include "content/EconomyData.h"

#include <set>

namespace arena {

namespace {

// Equal bounds pass. The reader knows its own path, so the same check reports "reward.max" or
// "bonus.max".
RewardRange ReadRange(const DataReader& r) {
  RewardRange range{r.Int("min"), r.Int("max")};
  if (range.max < range.min) r.Fail("max", "is below min");
  return range;
}

}  // namespace

EconomyData ParseEconomyData(const std::string& shopJson, const std::string& rewardsJson,
                             const std::string& cooldownsJson) {
  EconomyData data;
  DataReader shop = DataReader::Parse("EconomyShop.json", shopJson);
  // One set covers items and heroes, because buying a hero is stored under its itemId like any
  // other item.
  std::set<int> ids;
  for (const DataReader& item : shop.Array("items")) {
    ShopItemEntry e{item.Int("id"), item.String("name"), item.Int("price", 0)};
    if (!ids.insert(e.id).second) item.Fail("id", "is used twice");
    data.items.push_back(e);
  }
  for (const DataReader& hero : shop.Array("heroes")) {
    // The index is the number of heroes read so far, so reordering the file renumbers the heroes
    // and shifts which cooldown belongs to whom.
    HeroEntry e{static_cast<int>(data.heroes.size()), hero.String("name"), hero.Int("price", 0),
                hero.Int("itemId")};
    if (!ids.insert(e.itemId).second) hero.Fail("itemId", "is used twice");
    data.heroes.push_back(e);
  }
  if (data.heroes.empty()) shop.Fail("heroes", "is empty");

  DataReader rewards = DataReader::Parse("EconomyRewards.json", rewardsJson);
  data.reward = ReadRange(rewards.Object("reward"));
  data.bonus = ReadRange(rewards.Object("bonus"));

  DataReader cooldowns = DataReader::Parse("EconomyCooldowns.json", cooldownsJson);
  for (const DataReader& skill : cooldowns.Array("skills")) {
    SkillEntry e{skill.String("name"), skill.Strings("buttonNames"),
                 skill.Floats("perHeroCooldown")};
    if (e.perHeroCooldown.size() != data.heroes.size()) {
      skill.Fail("perHeroCooldown", "has " + std::to_string(e.perHeroCooldown.size()) +
                                        " entries for " + std::to_string(data.heroes.size()) +
                                        " heroes");
    }
    for (float s : e.perHeroCooldown) {
      // The negated test refuses zero as well as negative lengths.
      if (!(s > 0)) skill.Fail("perHeroCooldown", "holds a length that is not positive");
    }
    data.skills.push_back(std::move(e));
  }
  return data;
}

EconomyData LoadEconomyData(const std::filesystem::path& dir) {
  return ParseEconomyData(ReadDataFile(dir / "EconomyShop.json"),
                          ReadDataFile(dir / "EconomyRewards.json"),
                          ReadDataFile(dir / "EconomyCooldowns.json"));
}

}  // namespace arena

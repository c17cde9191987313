#pragma once
// The designer's tables of the economy and the controls: shop items and their prices, hero
// prices, reward ranges and per-hero skill cooldowns. Read from JSON files under content/ and
// checked at start; a file that is missing or wrong throws ContentDataError naming the file and
// the field.

#include <filesystem>
#include <string>
#include <vector>

#include "content/EconomyDataReader.h"

namespace arena {

struct ShopItemEntry {
  int id = 0;
  std::string name;
  int price = 0;
};

struct HeroEntry {
  int index = 0;
  std::string name;
  int price = 0;
  int itemId = 0;  // the shop item that stands for buying the hero
};

struct RewardRange {
  int min = 0;  // inclusive
  int max = 0;  // exclusive
};

struct SkillEntry {
  std::string name;
  std::vector<std::string> buttonNames;
  std::vector<float> perHeroCooldown;  // seconds, one per hero
};

struct EconomyData {
  std::vector<ShopItemEntry> items;
  std::vector<HeroEntry> heroes;  // by hero index
  RewardRange reward;             // the reward screen
  RewardRange bonus;              // the reward popup
  std::vector<SkillEntry> skills;
};

// Parses the three economy tables from their texts.
EconomyData ParseEconomyData(const std::string& shopJson, const std::string& rewardsJson,
                             const std::string& cooldownsJson);
// Reads EconomyShop.json, EconomyRewards.json and EconomyCooldowns.json from `dir`.
EconomyData LoadEconomyData(const std::filesystem::path& dir = ContentDataDir());

}  // namespace arena

// The designer's data files: the shipped ones load, and a wrong one is refused with a message
// that names the file and the field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/EconomyData.h"
#include "content/TrainingContent.h"

namespace arena {
namespace {

// Both loads go through the default data folder, so ARENA_CONTENT_DIR, when set, decides which
// files are tested.
TEST(ContentData, TheShippedFilesLoad) {
  EconomyData e = LoadEconomyData();
  EXPECT_EQ(e.heroes.size(), 8u);
  EXPECT_FALSE(e.items.empty());
  // The parser only ties each cooldown list to the hero count, so the fixed figure of 8 for both
  // is held here.
  for (const SkillEntry& s : e.skills) EXPECT_EQ(s.perHeroCooldown.size(), 8u) << s.name;
  // Stricter than the parser, which accepts max equal to min; since max is exclusive, an equal
  // pair would leave no amount to draw.
  EXPECT_LT(e.reward.min, e.reward.max);
  TrainingData t = LoadTrainingData();
  EXPECT_GT(t.targetHealth, 50);
  EXPECT_FALSE(t.practiceTargets.empty());
}

// The three good texts are parsed together first, so a refusal in a case below comes from the one
// text that case replaces.
TEST(ContentData, AWrongFileNamesTheFileAndTheField) {
  // The item has id 1 and the hero itemId 100 because both share one set of ids; the same number
  // in both would be refused as used twice.
  const std::string shop = R"({"items": [{"id": 1, "name": "A", "price": 5}],
      "heroes": [{"name": "H", "price": 0, "itemId": 100}]})";
  const std::string rewards = R"({"reward": {"min": 1, "max": 2}, "bonus": {"min": 1, "max": 2}})";
  const std::string cooldowns = R"({"skills": [{"name": "S", "buttonNames": ["S"],
      "perHeroCooldown": [5]}]})";
  ASSERT_NO_THROW(ParseEconomyData(shop, rewards, cooldowns));

  struct Case {
    std::string shop, rewards, cooldowns, message;
  };
  // When a text holds two faults, the message is about the one read first. The row with the id "1"
  // also has no heroes, yet it reports items[0].id, because items are read before the hero list is
  // checked.
  const std::vector<Case> cases = {
      {"{", rewards, cooldowns, "EconomyShop.json: not valid JSON"},
      {R"({"items": [], "heroes": []})", rewards, cooldowns, "EconomyShop.json: heroes: is empty"},
      {R"({"items": [{"id": 1, "name": "A", "price": -5}], "heroes": [{"name": "H", "price": 0, "itemId": 100}]})",
       rewards, cooldowns, "EconomyShop.json: items[0].price: must be at least 0"},
      {R"({"items": [{"id": 100, "name": "A", "price": 5}], "heroes": [{"name": "H", "price": 0, "itemId": 100}]})",
       rewards, cooldowns, "EconomyShop.json: heroes[0].itemId: is used twice"},
      {R"({"items": [{"id": "1", "name": "A", "price": 5}], "heroes": []})", rewards, cooldowns,
       "EconomyShop.json: items[0].id: must be a 32-bit integer"},
      {shop, R"({"reward": {"min": 5, "max": 2}, "bonus": {"min": 1, "max": 2}})", cooldowns,
       "EconomyRewards.json: reward.max: is below min"},
      {shop, R"({"reward": {"min": 1, "max": 2}})", cooldowns,
       "EconomyRewards.json: bonus: is missing"},
      {shop, rewards,
       R"({"skills": [{"name": "S", "buttonNames": ["S"], "perHeroCooldown": [5, 6]}]})",
       "EconomyCooldowns.json: skills[0].perHeroCooldown: has 2 entries for 1 heroes"},
      {shop, rewards,
       R"({"skills": [{"name": "S", "buttonNames": ["S"], "perHeroCooldown": [0]}]})",
       "EconomyCooldowns.json: skills[0].perHeroCooldown: holds a length that is not positive"},
      {shop, rewards, R"({"skills": [{"name": "S", "buttonNames": [3], "perHeroCooldown": [1]}]})",
       "EconomyCooldowns.json: skills[0].buttonNames: must be a list of strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ParseEconomyData(c.shop, c.rewards, c.cooldowns);
      // Reached only when the parser accepts the bad text. The failure is non-fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const ContentDataError& e) {
      // Compares the whole message, so a changed wording or field path must be changed in the
      // table too.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(LoadEconomyData("/nonexistent-folder"), ContentDataError);
}

TEST(ContentData, TrainingTuningIsChecked) {
  const std::string good = R"({"waveSeconds": 3, "targetHealth": 100,
      "practiceTargets": [[0, 0, 1]], "counterDelayedStart": true, "attackDamage": 25,
      "botShotDamage": 5, "hoppingBot": {"moveSpeed": 3, "minJumpForce": 5, "maxJumpForce": 10,
      "minJumpInterval": 2, "maxJumpInterval": 5}, "loadoutIcons": {"A": "a", "B": "b"},
      "shooters": [{"fastFire": true}, {"fastFire": false}],
      "maps": [{"name": "M", "color": [1, 1, 1], "cover": []}]})";
  ASSERT_NO_THROW(ParseTrainingData(good));
  // Each pair replaces one fragment of the good text, leaving a single fault. The fragment must
  // match the text above exactly: if it isn't found, replace throws std::out_of_range and the test
  // fails.
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"\"targetHealth\": 100", "\"targetHealth\": 40"},
      {"[[0, 0, 1]]", "[[0, 1]]"},
      {"\"minJumpInterval\": 2", "\"minJumpInterval\": 0"},
      {"\"maxJumpForce\": 10", "\"maxJumpForce\": 1"},
      {", {\"fastFire\": false}", ""},
      {"\"counterDelayedStart\": true", "\"counterDelayedStart\": 1"},
      {"\"color\": [1, 1, 1]", "\"color\": [1, 1]"},
      {"[{\"name\": \"M\", \"color\": [1, 1, 1], \"cover\": []}]", "[]"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    std::string bad = good;
    bad.replace(bad.find(from), from.size(), to);
    // Only the error type is checked here, not the message.
    EXPECT_THROW(ParseTrainingData(bad), ContentDataError);
  }
}

}  // namespace
}  // namespace arena

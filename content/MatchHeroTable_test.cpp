/*
 * Checks the hero table on its own and then inside the built match content. The shipped file is
 * loaded and compared with the heroes the avatar carries, and small broken tables are parsed to
 * see which message each one gives. The last test registers the room and match content in one
 * engine, loads the scene, and follows table values into the game manager and the avatar's health.
 */
#include "content/MatchHeroTable.h"

#include <gtest/gtest.h>

#include "content/AvatarTemplate.h"
#include "content/MatchContent.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "match/GameManager.h"
#include "match/ObjectiveProgress.h"
#include "match/PlayerCount.h"
#include "match/PlayerHealth.h"

namespace arena {
namespace {

// The parser checks the two health fields separately, so this is where a shipped start above its
// maximum would show up.
TEST(MatchHeroTableTest, TheShippedTableHasEveryHero) {
  MatchHeroTable table = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  ASSERT_EQ(table.heroes.size(), static_cast<std::size_t>(kHeroCount));
  for (int i = 0; i < kHeroCount; ++i) {
    const HeroStats& h = table.heroes[static_cast<std::size_t>(i)];
    SCOPED_TRACE(h.name);
    EXPECT_GT(h.startHealth, 0);
    EXPECT_LE(h.startHealth, h.maxHealth);
    // The mage and sprinter columns describe what the avatar's code does for these heroes.
    EXPECT_EQ(h.mage, i == 2 || i == 3 || i == 6 || i == 7);
    EXPECT_EQ(h.sprinter, i == 3 || i == 7);
  }
}

TEST(MatchHeroTableTest, WrongTablesNameTheFileTheHeroAndTheField) {
  // The cases below break a copy of this text by replacing the first match of a short string, so
  // field order and values matter: the first "100" is startHealth, the first "20" is basicDamage,
  // and the first "false" is mage.
  const std::string hero =
      R"({"name": "A", "startHealth": 100, "maxHealth": 100, "basicDamage": 20,
          "skillDamage": 30, "cooldown": 5, "mage": false, "sprinter": false})";
  auto table = [&](const std::string& heroes) {
    return R"({"speedBonus": 0, "heroes": [)" + heroes + "]}";
  };
  struct Case {
    std::string text;
    const char* message;
  };
  // Fields are checked in a fixed order and the first failure ends the parse. The hero with just a
  // name passes that check and so stops at startHealth, the next field read.
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "must be a JSON object"},
      {R"({"speedBonus": 0})", "\"heroes\" must be a list"},
      {table(hero + "," + hero + "," + hero), "has 3 entries; the avatar has 2"},
      {table(hero + R"(, {"name": "B"})"), "hero 1: \"startHealth\" is missing"},
      {table(hero + "," + std::string(hero).replace(hero.find("100"), 3, "0")),
       "hero 1: \"startHealth\" is 0, outside 1..100000"},
      {table(hero + "," + std::string(hero).replace(hero.find("20"), 2, "2.5")),
       "hero 1: \"basicDamage\" must be a whole number"},
      {table(hero + "," + std::string(hero).replace(hero.find("false"), 5, "\"no\"")),
       "hero 1: \"mage\" must be true or false"},
      {table(hero + "," + std::string(hero).replace(hero.find("5,"), 1, "-1")),
       "hero 1: \"cooldown\" must be seconds above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseMatchHeroTable(c.text, "heroes.json", 2);
      // Reached when a broken table was parsed without an exception. The failure is not fatal, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const MatchHeroTableError& e) {
      EXPECT_NE(std::string(e.what()).find("heroes.json: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The unbroken pair has to pass; otherwise the cases above might be failing for a reason other
  // than their one edit.
  EXPECT_NO_THROW(ParseMatchHeroTable(table(hero + "," + hero), "heroes.json", 2));
  EXPECT_THROW(LoadMatchHeroTable("/nonexistent/heroes.json", 2), MatchHeroTableError);
}

// The match scene as the game builds it, in one engine that never joins a room.
TEST(MatchContentTest, SampleSceneCarriesTheMatchAndTheAvatarItsParts) {
  Engine engine;
  // The choice is stored before the scene is loaded, and the maximum health expected below is that
  // of hero 4.
  engine.prefs().SetInt("hro", 4);
  RoomContentOptions room;
  room.settings.servers.push_back({"none", "key", "loopback:nowhere"});
  MatchContentOptions match;
  match.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  match.services.leaderboardBaseUrl = "http://127.0.0.1:9/leaderboards/";
  match.services.roomBoardPublicKey = std::string(64, 'a');
  // Room content goes first, as RegisterMatchContent requires, and both get the same room options.
  RegisterRoomContent(engine, room);
  RegisterMatchContent(engine, room, match);
  engine.LoadScene(kSampleScene);
  engine.Frame(0);

  GameManager* gm = GameManager::Find(engine);
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->maxHealth.Get(), match.heroes.heroes[4].maxHealth) << "hero 4 from \"hro\"";
  EXPECT_EQ(gm->objective->readyObjects.size(), 3u);
  EXPECT_TRUE(gm->objective->locked);
  GameObject* lobby = engine.Find("PlayerCount");
  EXPECT_EQ(lobby, nullptr) << "the lobby shows on joining";

  GameObject* avatar = engine.Instantiate(kAvatarTemplate);
  ASSERT_NE(avatar, nullptr);
  auto* health = avatar->GetComponent<PlayerHealth>();
  ASSERT_NE(health, nullptr);
  EXPECT_GT(health->health.Get(), 0) << "a positive start, or the first frame is a death";
  EXPECT_EQ(health->startHealthPerHero, match.heroes.StartHealth());
  EXPECT_EQ(health->redDeathToken->name(), kRedDeathToken);
  EXPECT_TRUE(engine.HasTemplate(kRedDeathToken) && engine.HasTemplate(kBlueDeathToken) &&
              engine.HasTemplate("GameCoin") && engine.HasTemplate("GameCoins") &&
              engine.HasTemplate("urip") && engine.HasTemplate(kSkillBolt));
  // The two tokens must carry different tags, since the tag is what tells one side's deaths from
  // the other's.
  GameObject* token = engine.Instantiate(kBlueDeathToken);
  EXPECT_EQ(token->tag(), "Respawn") << "a Blue death scores for Red";
  EXPECT_EQ(engine.Instantiate(kRedDeathToken)->tag(), "EditorOnly");
}

}  // namespace
}  // namespace arena

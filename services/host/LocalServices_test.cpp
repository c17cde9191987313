// The host inside the process, as `arena match` runs it: a player's engine uploads a room entry
// and reads it back through the leaderboard client.

#include "services/host/LocalServices.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"
#include "services/LeaderboardClient.h"

namespace arena::services {
namespace {

TEST(LocalServices, APlayersEngineTalksToTheHostInThisProcess) {
  LocalServices local;
  const std::string key(64, 'e');
  ServicesSettings settings = local.Settings(key);
  EXPECT_NO_THROW(settings.Validate());

  Engine engine;
  engine.prefs().SetInt("Room", 4);
  GameObject& owner = engine.CreateObject("board");
  LeaderboardClient client(engine, owner, settings.leaderboardBaseUrl);
  client.Initialize();
  bool stored = false;
  std::vector<LeaderboardEntry> entries;
  client.UploadNewEntry(key, "Room 4>", 0, " ", [&](bool ok) { stored = ok; }, {});
  for (int i = 0; i < 2000 && !stored; ++i) {
    engine.web().WaitForActivity(0.01);
    engine.Frame(0.02f);
  }
  ASSERT_TRUE(stored);
  client.GetEntries(key, {0, 100, "", 0}, [&](const auto& got) { entries = got; }, {});
  for (int i = 0; i < 2000 && entries.empty(); ++i) {
    engine.web().WaitForActivity(0.01);
    engine.Frame(0.02f);
  }
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Username, "Room 4>");
  EXPECT_EQ(entries[0].UserGuid, "4");
  EXPECT_EQ(entries[0].Rank, 1);
}

}  // namespace
}  // namespace arena::services

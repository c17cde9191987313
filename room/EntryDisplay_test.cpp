/*
 * Checks how a row turns a leaderboard entry into label text, with no board or network involved.
 * The rank suffix is tested as a plain function; time and status go through SetEntry on a row
 * whose engine clock is fixed at one instant. The status also depends on the preference "sig", so
 * each status case gets an engine of its own.
 */
#include "room/EntryDisplay.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {
namespace {

TEST(EntryDisplay, OrdinalSuffixes) {
  // 11 to 13 and 111 to 112 end in the digits of "st", "nd" and "rd" yet take "th", so the last
  // digit alone cannot decide.
  const std::vector<std::pair<int, const char*>> cases = {
      {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"},
      {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"}, {23, "23rd"},
      {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"}};
  for (auto [rank, text] : cases) EXPECT_EQ(WithOrdinalSuffix(rank), text) << rank;
}

// The members are initialised in the order they are declared: engine must stay first, because row
// and display are references to objects it makes.
struct RowFixture {
  Engine engine;
  GameObject& row = engine.CreateObject("row");
  EntryDisplay& display = row.AddComponent<EntryDisplay>();
  RowFixture() {
    for (Ref<TextLabel>* label :
         {&display._rankText, &display._usernameText, &display._scoreText, &display._timeText}) {
      *label = engine.CreateObject("label", &row).AddComponent<TextLabel>();
    }
    // 2026-03-04 05:06:07 UTC
    engine.SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(1772600767)));
  }
  // Moves the entry's upload time back from the fixed clock and returns the text the row shows for
  // it.
  std::string TimeFor(std::int64_t secondsAgo) {
    services::LeaderboardEntry e{"Room 1", 0, static_cast<std::uint64_t>(1772600767 - secondsAgo),
                                 " ",      1, "1"};
    display.SetEntry(e);
    return display._timeText->text;
  }
};

TEST(EntryDisplay, AnEntryIsFreshForExactlyFiveMinutes) {
  RowFixture f;
  // The limit is inclusive: 300 s back is still fresh and shows its own time, 05:01:07. At 301 s
  // the row shows 05:06:07, the clock's present time, not the upload time of 05:01:06. The date is
  // written day first.
  EXPECT_EQ(f.TimeFor(300), "05:01:07 (UTC)\n04/03/2026");
  EXPECT_EQ(f.TimeFor(301), "Time has exceeded 5 minutes since entry.\n04/03/2026 05:06:07 (UTC)");
  EXPECT_EQ(f.TimeFor(0), "05:06:07 (UTC)\n04/03/2026");
}

TEST(EntryDisplay, StatusFromTheRunningMarkAndSig) {
  struct Case {
    const char* name;
    int sig;
    const char* username;
    const char* status;
  };
  // The mark counts wherever it stands and every '>' is dropped from the shown name, as "R>o>om"
  // proves. With "sig" at 1 a marked room still reads as available.
  for (const Case& c :
       {Case{"Room 3>", 0, "Room 3", "<color=yellow>PLAYING</color>"},
        Case{"Room 3>", 1, "Room 3", "AVAIBLE"}, Case{"Room 3", 0, "Room 3", "AVAIBLE"},
        Case{"R>o>om", 0, "Room", "<color=yellow>PLAYING</color>"}}) {
    SCOPED_TRACE(std::string(c.name) + " sig " + std::to_string(c.sig));
    RowFixture f;
    f.engine.prefs().SetInt("sig", c.sig);
    f.display.SetEntry({c.name, 7, 0, " ", 1, "3"});
    EXPECT_EQ(f.display._usernameText->text, c.username);
    EXPECT_EQ(f.display._scoreText->text, c.status);
  }
}

}  // namespace
}  // namespace arena

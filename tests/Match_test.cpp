// Whole matches of autopilot players: six engines in this process against a real
// `arena room-server` and a real `arena services`, each a child process on 127.0.0.1; and the
// same seed replayed on the loopback. The processes cross real sockets, so the engines run as
// fast as the loop goes and nothing asserts on how long anything took.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "content/AvatarTemplate.h"
#include "content/MatchRunner.h"
#include "engine/testing/ChildProcess.h"
#include "services/host/LocalServices.h"
#include "services/host/ServiceHost.h"

namespace arena {
namespace {

using ::arena::testing::ArenaBin;
using ::arena::testing::Child;

const std::string kBoardKey = "9a7c5e3b1d0f2e4a6c8b0d2f4e6a8c0b1d3f5e7a9c0b2d4f6e8a0c1b3d5f7e9a";

// A scratch folder that goes with the test.
struct TempDir {
  TempDir() {
    char dir[] = "/tmp/arena-match-test-XXXXXX";
    path = mkdtemp(dir) == nullptr ? "" : dir;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// The address a server's first line names, from `prefix` to the next space.
std::string AddressIn(const std::string& line, const std::string& prefix) {
  const std::size_t at = line.find(prefix);
  if (at == std::string::npos) return "";
  return line.substr(at, line.find(' ', at) - at);
}

MatchRunOptions Options(std::uint64_t seed, int players) {
  MatchRunOptions o;
  o.seed = seed;
  o.players = players;
  o.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  o.lobbyCountdown = 12;
  return o;
}

TEST(MatchScenario, SixPlayersThroughRealServersPlayToTheEnd) {
  if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Child server, host;
  // The players run many times faster than the wall clock, which a client's send budget counts
  // seconds by.
  ASSERT_TRUE(server.Start({ArenaBin(), "room-server", "--port", "0", "--log-level", "error",
                            "--app-key", "arena-match", "--client-bytes-per-second", "0"}));
  const std::string udp = AddressIn(server.ReadLine(), "udp:127.0.0.1:");
  ASSERT_FALSE(udp.empty()) << server.err();
  ASSERT_TRUE(host.Start({ArenaBin(), "services", "--port", "0", "--data",
                          dir.path + "/services.db", "--rate-limit", "0"}));
  const std::string origin = AddressIn(host.ReadLine(), "http://127.0.0.1:");
  ASSERT_FALSE(origin.empty()) << host.err();

  MatchRunOptions o = Options(3, 6);
  o.server = udp;
  // Players far faster than the wall clock flood the server with many seconds' worth of traffic a
  // second and measure its delays in game time: on a busy machine a server that falls behind
  // shows as a lag that ends the match. Thirty times real time keeps the match short and the
  // server well ahead.
  o.pace = 30;
  o.services = services::SettingsForHost(origin, kBoardKey);
  MatchSummary m = RunMatch(o);

  ASSERT_EQ(m.rooms.size(), 1u);
  const RoomSummary& room = m.rooms[0];
  EXPECT_TRUE(room.scoresAgree) << "every engine shows the same scores";
  ASSERT_TRUE(room.winner == "Red" || room.winner == "Blue")
      << "Red " << room.redScore << ", Blue " << room.blueScore;
  EXPECT_GT(room.clockLeft, 0) << "won before the clock ran out";
  ASSERT_EQ(m.players.size(), 6u);
  int red = 0, deaths = 0;
  for (const PlayerSummary& p : m.players) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.scene, "SampleScene");
    ASSERT_TRUE(p.team == "Red" || p.team == "Blue");
    red += p.team == "Red" ? 1 : 0;
    deaths += p.deaths;
    EXPECT_EQ(p.result, p.team == room.winner ? "VICTORY" : "DEFEAT");
  }
  EXPECT_EQ(red, 3) << "the autopilots balance the teams";
  EXPECT_EQ(deaths, room.redScore + room.blueScore) << "every death scored once";
  EXPECT_EQ(room.boardBefore, "none");
  EXPECT_EQ(room.boardDuring, "running");
  EXPECT_EQ(room.boardAfter, "free");

  server.Signal(SIGTERM);
  host.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0) << server.err();
  EXPECT_EQ(host.Wait(), 0) << host.err();
}

TEST(MatchScenario, TheSameSeedPlaysTheSameMatchOnTheLoopback) {
  services::LocalServices local;
  auto play = [&](std::uint64_t seed) {
    MatchRunOptions o = Options(seed, 2);
    o.services = local.Settings(kBoardKey);
    return RunMatch(o);
  };
  const MatchSummary a = play(11), b = play(11), c = play(12);
  auto signature = [](const MatchSummary& m) {
    std::string s = std::to_string(m.gameSeconds);
    for (const PlayerSummary& p : m.players) {
      s += " " + p.name + p.hero + p.team + std::to_string(p.deaths) + "/" +
           std::to_string(p.hitsLanded) + p.result;
    }
    return s;
  };
  EXPECT_EQ(signature(a), signature(b));
  EXPECT_NE(signature(a), signature(c));
  EXPECT_EQ(a.rooms[0].redScore, b.rooms[0].redScore);
  EXPECT_EQ(a.rooms[0].blueScore, b.rooms[0].blueScore);
}

}  // namespace
}  // namespace arena

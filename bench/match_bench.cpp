// A full 300 s match of six autopilot players in one process: the room server on the loopback,
// `arena services` in process on a free port with SQLite in a temporary folder. The match plays on
// after a win until the clock runs out. Reports wall time, the speed-up over real time, frames
// and physics steps per player, and the process's peak memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>

#include "content/AvatarTemplate.h"
#include "content/MatchRunner.h"
#include "services/host/ServiceHost.h"
#include "services/host/ServiceStore.h"

namespace arena {
namespace {

void BM_FullMatchOfSixAutopilots(benchmark::State& state) {
  char dir[] = "/tmp/arena-match-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  auto store = services::OpenSqliteStore(std::string(dir) + "/services.db");
  services::ServiceHostOptions ho;
  ho.port = 0;
  ho.rateLimitPerSecond = 0;
  services::ServiceHost host(*store, ho);
  std::string error;
  if (!host.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  MatchRunOptions o;
  o.players = 6;
  o.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  o.services = services::SettingsForHost(
      host.origin(), "5f1e0c3a9b7d24e68a0f3c5b7d9e1a2c4b6d8f0a1c3e5a7b9d1f3a5c7e9b0d2f");
  o.playToTimeOut = true;
  double game = 0, wall = 0, frames = 0, steps = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    o.seed = seed++;
    MatchSummary m = RunMatch(o);
    game += m.gameSeconds;
    wall += m.wallSeconds;
    for (const PlayerSummary& p : m.players) {
      frames += static_cast<double>(p.frames) / static_cast<double>(m.players.size());
      steps += static_cast<double>(p.physicsSteps) / static_cast<double>(m.players.size());
    }
  }
  host.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  const double n = static_cast<double>(state.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["game_s"] = game / n;
  state.counters["wall_s"] = wall / n;
  state.counters["speedup"] = wall > 0 ? game / wall : 0;
  state.counters["frames_per_player"] = frames / n;
  state.counters["physics_steps_per_player"] = steps / n;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FullMatchOfSixAutopilots)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();

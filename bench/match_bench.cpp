// A full 300 s match of six autopilot players in one process: the room server on the loopback,
// `arena services` in process on a free port with SQLite in a temporary folder. The match plays on
// after a win until the clock runs out. Reports wall time, the speed-up over real time, frames
// and physics steps per player, and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "content/AvatarTemplate.h"
#include "content/MatchRunner.h"
#include "services/host/LocalServices.h"

namespace arena {
namespace {

void BM_FullMatchOfSixAutopilots(benchmark::State& state) {
  services::LocalServices local;
  MatchRunOptions o;
  o.players = 6;
  o.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  o.services = local.Settings(std::string(64, 'b'));
  o.playToTimeOut = true;
  o.timeServer = false;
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

// Frame time of the desktop client under Mesa's software renderer on a virtual display: a whole
// client frame (events, engine frame, 3D view, screen elements, swap) with six avatars, each with
// an outline, a name tag and a health bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "client/Client.h"
#include "client/ClientTesting.h"
#include "client/VirtualDisplay.h"
#include "engine/Engine.h"

namespace {

void BM_ClientFrameSixAvatars(benchmark::State& state) {
  std::string error;
  auto display = arena::VirtualDisplay::Start(1280, 720, error);
  if (!display) {
    state.SkipWithError(error.c_str());
    return;
  }
  arena::Engine engine;
  engine.RegisterScene("Arena", [](arena::Engine& e) { arena::testing::BuildArena(e, 6); });
  arena::ClientOptions options;
  options.sound = false;
  options.controls.controlScenes = {"Arena"};
  auto client = arena::Client::Open(engine, options, error);
  if (!client) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine.LoadScene("Arena");
  for (int i = 0; i < 10; ++i) client->Frame(1.0f / 60);
  for (auto _ : state) client->Frame(1.0f / 60);
  state.counters["avatars"] = 6;
}
BENCHMARK(BM_ClientFrameSixAvatars)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();

// Frame time of the desktop client under Mesa's software renderer on a virtual display: a whole
// client frame (events, engine frame, 3D view, screen elements, swap) with six avatars.
//   BM_ClientFrameSixAvatars      the client's test arena: six capsule avatars with outlines,
//                                 name tags and health bars
//   BM_ClientFrameMatchScene      the game's "SampleScene" with the match in it, in an offline
//                                 room, with six avatars of the avatar template in the Blue half

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "client/Client.h"
#include "client/ClientTesting.h"
#include "client/VirtualDisplay.h"
#include "content/AvatarTemplate.h"
#include "content/Content.h"
#include "content/SampleScene.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "net/client/RoomClient.h"

namespace {

// A virtual display and the client's window on it; without a client the benchmark is skipped.
struct Window {
  std::unique_ptr<arena::VirtualDisplay> display;
  std::unique_ptr<arena::Client> client;
};

Window Open(benchmark::State& state, arena::Engine& engine) {
  Window w;
  std::string error;
  w.display = arena::VirtualDisplay::Start(1280, 720, error);
  if (w.display) {
    arena::ClientOptions options;
    options.sound = false;
    options.controls.controlScenes = {"Arena", arena::kSampleScene};
    w.client = arena::Client::Open(engine, options, error);
  }
  if (!w.client) state.SkipWithError(error.c_str());
  return w;
}

void BM_ClientFrameSixAvatars(benchmark::State& state) {
  arena::Engine engine;
  engine.RegisterScene("Arena", [](arena::Engine& e) { arena::testing::BuildArena(e, 6); });
  Window window = Open(state, engine);
  arena::Client* client = window.client.get();
  if (client == nullptr) return;
  engine.LoadScene("Arena");
  for (int i = 0; i < 10; ++i) client->Frame(1.0f / 60);
  for (auto _ : state) client->Frame(1.0f / 60);
}
BENCHMARK(BM_ClientFrameSixAvatars)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ClientFrameMatchScene(benchmark::State& state) {
  arena::Engine engine;
  arena::RoomContentOptions room;
  room.settings.servers = {{"local", "", "udp:127.0.0.1:7450"}};
  room.offlineMode = true;
  // The whole game's content, so the match's parts (health bars, lobby, clock) are in the scene;
  // the services are not reached, and their requests fail quietly.
  arena::RegisterContent(engine, room, arena::ServicesContentSettings::Load());
  engine.prefs().SetString("DefaultName", "Bench");
  Window window = Open(state, engine);
  arena::Client* client = window.client.get();
  if (client == nullptr) return;
  engine.LoadScene(arena::kSampleScene);
  for (int i = 0; i < 120; ++i) client->Frame(1.0f / 60);
  auto* roomClient = engine.FindComponent<arena::net::RoomClient>();
  if (roomClient == nullptr || !roomClient->connected()) {
    state.SkipWithError("the offline room did not open");
    return;
  }
  // Five more avatars of this player; "Blue" then places every one in the Blue half, where the
  // camera looks.
  arena::net::InstantiateOptions owned;
  owned.ownedByClient = true;
  for (int i = 0; i < 5; ++i) roomClient->Instantiate(arena::kAvatarTemplate, owned);
  for (int i = 0; i < 30; ++i) client->Frame(1.0f / 60);
  engine.input().TapButton("Blue");
  for (int i = 0; i < 120; ++i) client->Frame(1.0f / 60);
  int avatars = static_cast<int>(engine.FindAllWithTag("Player").size());
  for (auto _ : state) client->Frame(1.0f / 60);
  state.counters["avatars"] = avatars;
}
BENCHMARK(BM_ClientFrameMatchScene)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();

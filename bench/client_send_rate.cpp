// What six real players cost the room server in datagrams: six engines with the real
// "SampleScene" and avatar, each driven by a scripted player (team button, walking in a circle,
// an attack a second), over ENet to a room server in this process on 127.0.0.1, frames paced
// by the wall clock. Prints the datagrams per client per second each way, as the server counts
// them. Usage: client_send_rate [fps=90] [sendRate=20] [seconds=10] [churn=0]; a send rate of
// 0 sends every frame; churn 1 also renames every player every frame, so a synced value changes
// in every frame as a busy match's values might.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/SampleScene.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/PrefStore.h"
#include "net/link/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "room/RoomConnectionManager.h"

namespace {

using namespace arena;
using Clock = std::chrono::steady_clock;
constexpr int kPlayers = 6;

InputScript Wander(double seconds, bool red) {
  InputScript s;
  s.Tap(0.2, red ? "Red" : "Blue");
  for (double t = 0.5; t < seconds; t += 0.25) {
    double a = t * 1.5;
    s.Axis(t, "Horizontal", static_cast<float>(std::cos(a)));
    s.Axis(t, "Vertical", static_cast<float>(std::sin(a)) * (red ? 1 : -1) * 0.3f);
  }
  for (double t = 1; t < seconds; t += 1) s.Tap(t, "Attack");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int fps = argc > 1 ? std::atoi(argv[1]) : 90;
  float sendRate = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 20;
  double seconds = argc > 3 ? std::atof(argv[3]) : 10;
  bool churn = argc > 4 && std::atoi(argv[4]) != 0;
  if (fps <= 0 || seconds <= 0) {
    std::fprintf(stderr, "usage: client_send_rate [fps>0] [sendRate] [seconds>0]\n");
    return 2;
  }

  Log serverLog;
  std::string error;
  net::EnetServerOptions transportOptions;
  auto transport = net::EnetServerTransport::Listen(transportOptions, error);
  if (!transport) {
    std::fprintf(stderr, "client_send_rate: %s\n", error.c_str());
    return 1;
  }
  net::RoomServerOptions serverOptions;
  serverOptions.paceSeconds = 0.05;  // as `arena room-server` runs by default
  net::RoomServer server(*transport, serverLog, serverOptions);
  std::string address = net::FormatUdpAddress({"127.0.0.1", transport->port()});

  auto connector = std::make_shared<net::EnetConnector>();
  struct Player {
    std::unique_ptr<Engine> engine;
    InputScript script;
    double joinedAt = -1;
  };
  std::vector<Player> players(kPlayers);
  for (int i = 0; i < kPlayers; ++i) {
    EngineOptions options;
    options.name = "player" + std::to_string(i);
    options.seed = static_cast<std::uint64_t>(i + 1);
    players[i].engine = std::make_unique<Engine>(options);
    Engine& e = *players[i].engine;
    RoomContentOptions content;
    content.settings.servers = {{"local", "", address}};
    content.settings.sendRate = sendRate;
    content.connector = connector;
    RegisterRoomContent(e, content);
    e.prefs().SetInt("Room", 9);
    e.prefs().SetInt("hro", i);
    e.prefs().SetString("DefaultName", "P" + std::to_string(i));
    players[i].script = Wander(seconds + 30, i % 2 == 0);
    e.LoadScene(kSampleScene);
    e.Frame(0);
  }

  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const double dt = 1.0 / fps;
  auto joined = [&] {
    for (Player& p : players) {
      auto* m = p.engine->Find("Realtime")->GetComponent<RoomConnectionManager>();
      if (m == nullptr || !m->localAvatar) return false;
    }
    return true;
  };
  double measureFrom = -1;
  net::EnetTraffic before{};
  double next = 0;
  while (true) {
    double t = now();
    server.Step(t);
    transport->Flush();
    for (Player& p : players) {
      auto* m = p.engine->Find("Realtime")
                    ? p.engine->Find("Realtime")->GetComponent<RoomConnectionManager>()
                    : nullptr;
      if (p.joinedAt < 0 && m != nullptr && m->localAvatar) p.joinedAt = p.engine->time();
      if (p.joinedAt >= 0) p.script.Feed(p.engine->input(), p.engine->time() + dt - p.joinedAt);
      if (churn) {
        p.engine->prefs().SetString("DefaultName", "P" + std::to_string(p.engine->frameCount()));
      }
      p.engine->Frame(static_cast<float>(dt));
    }
    if (measureFrom < 0 && joined()) {
      measureFrom = now() + 2;  // let every copy arrive first
    } else if (measureFrom > 0 && before.datagramsReceived == 0 && now() >= measureFrom) {
      before = transport->traffic();
      before.datagramsReceived = std::max<std::uint64_t>(before.datagramsReceived, 1);
      measureFrom = now();
    } else if (measureFrom > 0 && before.datagramsReceived > 0 && now() - measureFrom >= seconds) {
      break;
    }
    if (t > 60) {
      std::fprintf(stderr, "client_send_rate: the players did not all join within 60 s\n");
      return 1;
    }
    next += dt;
    double wait = next - now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  double span = now() - measureFrom;
  net::EnetTraffic after = transport->traffic();
  double up =
      static_cast<double>(after.datagramsReceived - before.datagramsReceived) / kPlayers / span;
  double down = static_cast<double>(after.datagramsSent - before.datagramsSent) / kPlayers / span;
  double upBytes =
      static_cast<double>(after.bytesReceived - before.bytesReceived) / kPlayers / span;
  std::printf(
      "%d players at %d fps, send rate %g/s, %.1f s: per client %.1f datagrams/s up "
      "(%.0f B/s), %.1f datagrams/s down\n",
      kPlayers, fps, static_cast<double>(sendRate), span, up, upBytes, down);
  return 0;
}

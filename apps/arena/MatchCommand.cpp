// `arena match`: the main job. Whole matches of six autopilot players in one process, from
// loading "SampleScene" through the lobby countdown to the result, with the room server in
// process on the loopback (or elsewhere over UDP) and `arena services` in process on a free port
// with SQLite in a temporary folder (or elsewhere).

#include <time.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "apps/arena/Commands.h"
#include "content/AvatarTemplate.h"
#include "content/MatchRunner.h"
#include "content/ServicesContent.h"
#include "services/host/LocalServices.h"

namespace arena {
namespace {

// Plays whole autopilot matches and reports on them. The command line fills this record; Run
// checks the two addresses, turns the record into the match runner's options, sets up the online
// services and calls RunMatch, whose summary goes to PrintTable or ToJson. The CPU time of the
// --server-pid process is read before and after the match, and the difference enters the summary
// before it is printed. Exit status 2 stands for a bad address or pid or a RunMatch that throws, 1
// for settings or services that fail and for a match that did not reach its end.
struct MatchSettings {
  std::uint64_t seed = 1;
  int players = 6;
  std::string server;
  std::string services;
  bool realtime = false;
  int rooms = 1;
  bool json = false;
  bool toTimeOut = false;
  int fps = 60;
  int serverPid = 0;
};

// CPU seconds the process `pid` has used so far; nothing when it cannot be read.
std::optional<double> ProcessCpuSeconds(int pid) {
  clockid_t clock{};
  timespec ts{};
  // The pid test comes first because POSIX takes pid 0 as the calling process, which would report
  // this program's own time. clock_getcpuclockid returns an error number rather than -1, so both
  // calls are compared with 0.
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
    return std::nullopt;
  }
  // Whole seconds plus nanoseconds: 2 s and 500000000 ns make 2.5. The clock counts all threads of
  // the process together.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// "udp:HOST:PORT" with a port of 1..65535.
bool ValidServer(const std::string& s) {
  if (s.rfind("udp:", 0) != 0) return false;
  // The last colon splits host from port. The colon of "udp:" is at index 3, so "udp:host" fails
  // below for want of a port, and "udp::80", with its last colon at 4, for want of a host;
  // "udp:h:80" has it at 5 and passes.
  const std::size_t colon = s.rfind(':');
  if (colon <= 4 || colon + 1 >= s.size()) return false;
  const std::string port = s.substr(colon + 1);
  // With digits only and at most five of them, std::stoi cannot throw: the largest text left is
  // 99999, which the range test then turns down.
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) return false;
  const int p = std::stoi(port);
  return p >= 1 && p <= 65535;
}

bool ValidServices(const std::string& s) {
  return (s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0) &&
         s.find_first_of(" \t\r\n") == std::string::npos && s.size() > 8;
}

void PrintTable(const MatchSummary& m, int rooms) {
  std::printf("\n%-4s  %-8s  %-12s  %-4s  %6s  %4s  %s\n", "room", "player", "hero", "team",
              "deaths", "hits", "screen");
  for (const PlayerSummary& p : m.players) {
    std::string screen = p.result.empty() ? "(no result)" : p.result;
    // A player who ended in another scene is shown by that scene, even when a result was recorded.
    if (p.scene != "SampleScene") screen = "left to \"" + p.scene + "\"";
    std::printf("%-4d  %-8s  %-12s  %-4s  %6d  %4d  %s\n", p.room, p.name.c_str(), p.hero.c_str(),
                p.team.c_str(), p.deaths, p.hitsLanded, screen.c_str());
  }
  std::printf("\n");
  for (const RoomSummary& r : m.rooms) {
    if (!r.played) {
      std::printf("room %d: no match; every player left the match scene\n", r.room);
      continue;
    }
    std::string outcome = r.winner.empty() ? "time out" : "won by " + r.winner;
    std::printf("room %d: Red %d, Blue %d, %s, %.1f s left on the clock%s\n", r.room, r.redScore,
                r.blueScore, outcome.c_str(), static_cast<double>(r.clockLeft),
                r.scoresAgree ? "" : " (players disagree on the scores)");
    std::printf("room %d on the board: before %s, during %s, after %s\n", r.room,
                r.boardBefore.c_str(), r.boardDuring.empty() ? "-" : r.boardDuring.c_str(),
                r.boardAfter.c_str());
  }
  std::printf("\ngame time %.1f s in %.2f s of wall time (%.0f times real time)\n", m.gameSeconds,
              m.wallSeconds, m.wallSeconds > 0 ? m.gameSeconds / m.wallSeconds : 0.0);
  // Zero means nothing was measured, so the lines are left out. Example: 1.2 CPU seconds over 4
  // rooms and 300 game seconds give 1000 * 1.2 / 4 / 300 = 1 ms per room per game second; if the
  // run took 30 s of wall time, the second figure is 10.
  if (m.serverCpuSeconds > 0) {
    std::printf(
        "room server CPU: %.3f ms per room per second of game time, %.3f per second of\n"
        "wall time (`arena room-load --server-pid` measures the same for synthetic rooms)\n",
        1000.0 * m.serverCpuSeconds / rooms / m.gameSeconds,
        1000.0 * m.serverCpuSeconds / rooms / m.wallSeconds);
  }
  if (m.errors > 0) {
    std::printf("%llu error lines in the players' logs, the first:\n",
                static_cast<unsigned long long>(m.errors));
    for (const std::string& line : m.errorSamples) std::printf("  %s\n", line.c_str());
  }
}

nlohmann::json ToJson(const MatchSummary& m, const MatchSettings& s) {
  nlohmann::json j;
  j["seed"] = s.seed;
  j["gameSeconds"] = m.gameSeconds;
  j["wallSeconds"] = m.wallSeconds;
  j["serverCpuMsPerRoomSecond"] =
      m.gameSeconds > 0 ? 1000.0 * m.serverCpuSeconds / s.rooms / m.gameSeconds : 0.0;
  j["errors"] = m.errors;
  j["errorSamples"] = m.errorSamples;
  for (const PlayerSummary& p : m.players) {
    // The first push_back turns the null value into an array. With no players the loop never
    // touches the key, so a reader of the JSON finds "players" absent, not empty; "rooms" below
    // behaves the same way.
    j["players"].push_back({{"room", p.room},
                            {"name", p.name},
                            {"hero", p.hero},
                            {"team", p.team},
                            {"deaths", p.deaths},
                            {"hitsLanded", p.hitsLanded},
                            {"result", p.result},
                            {"scene", p.scene},
                            {"objectivePhase", p.objectivePhase},
                            {"objectiveProgress", p.objectiveProgress},
                            {"frames", p.frames},
                            {"physicsSteps", p.physicsSteps}});
  }
  for (const RoomSummary& r : m.rooms) {
    j["rooms"].push_back(
        {{"room", r.room},
         {"red", r.redScore},
         {"blue", r.blueScore},
         {"winner", r.winner},
         {"clockLeft", r.clockLeft},
         {"scoresAgree", r.scoresAgree},
         {"board",
          {{"before", r.boardBefore}, {"during", r.boardDuring}, {"after", r.boardAfter}}}});
  }
  return j;
}

int Run(const MatchSettings& s) {
  // An empty address means "in this process", so only a given one is checked. Both address checks
  // run before anything is loaded or started.
  if (!s.server.empty() && !ValidServer(s.server)) {
    std::fprintf(stderr, "match: --server takes udp:HOST:PORT, not \"%s\"\n", s.server.c_str());
    return 2;
  }
  if (!s.services.empty() && !ValidServices(s.services)) {
    std::fprintf(stderr, "match: --services takes an http:// address, not \"%s\"\n",
                 s.services.c_str());
    return 2;
  }
  MatchRunOptions o;
  o.seed = s.seed;
  o.players = s.players;
  o.rooms = s.rooms;
  o.realtime = s.realtime;
  o.server = s.server;
  o.playToTimeOut = s.toTimeOut;
  o.frameRate = s.fps;
  try {
    // Read ahead of the services, so a missing or damaged content file ends the run before a host
    // or a match exists.
    o.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
    o.services = ServicesContentSettings::Load().services;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match: %s\n", e.what());
    return 1;
  }

  // Checked before the services start, so a wrong pid costs nothing.
  const std::optional<double> serverCpuBefore = ProcessCpuSeconds(s.serverPid);
  // Without --server-pid the pid is 0 and an empty reading is expected; only a pid that was asked
  // for makes it an error.
  if (s.serverPid > 0 && !serverCpuBefore) {
    std::fprintf(stderr, "match: cannot read the CPU time of process %d\n", s.serverPid);
    return 2;
  }
  // The services: in process on a free port over SQLite in a temporary folder, unless given.
  std::unique_ptr<services::LocalServices> local;
  std::string origin = s.services;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  try {
    if (origin.empty()) {
      // Each player's kept-alive connection holds one of the host's threads.
      local = std::make_unique<services::LocalServices>("", s.players * s.rooms + 8);
      // The whole services settings are replaced by those of the local host; only the room board's
      // public key is carried over from the loaded ones.
      o.services = local->Settings(o.services.roomBoardPublicKey);
      origin = local->host().origin();
    } else {
      o.services = services::SettingsForHost(origin, o.services.roomBoardPublicKey);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match: services: %s\n", e.what());
    return 1;
  }
  // In JSON mode neither this header nor the progress lines are printed, so standard output holds
  // one JSON document and nothing else from this function.
  if (!s.json) {
    std::printf("arena match: seed %llu, %d room%s of %d players; room server %s; services %s\n",
                static_cast<unsigned long long>(s.seed), s.rooms, s.rooms == 1 ? "" : "s",
                s.players, s.server.empty() ? "in process on the loopback" : s.server.c_str(),
                origin.c_str());
    o.progress = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  }

  MatchSummary m;
  try {
    m = RunMatch(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match: %s\n", e.what());
    return 2;
  }
  // The services in this process end only after RunMatch has returned, as its players use them
  // until then. With services elsewhere the pointer is empty and this does nothing.
  local.reset();
  // Both readings must exist. If the server exits during the match, the second is empty and the
  // summary keeps the figure RunMatch gave it.
  if (const std::optional<double> after = ProcessCpuSeconds(s.serverPid);
      after && serverCpuBefore) {
    m.serverCpuSeconds = *after - *serverCpuBefore;
  }

  if (s.json) {
    std::printf("%s\n", ToJson(m, s).dump(2).c_str());
  } else {
    PrintTable(m, s.rooms);
  }
  bool ended = true;
  for (const PlayerSummary& p : m.players) {
    // Only a player still in the match scene without a result counts as unfinished; one who left
    // for another scene does not fail the run.
    if (p.scene == "SampleScene" && p.result.empty()) ended = false;
  }
  if (!ended) {
    std::fprintf(stderr, "match: not every player's match came to its end\n");
    return 1;
  }
  return 0;
}

}  // namespace

void AddMatchCommand(CLI::App& app) {
  // Shared, because the options write into these fields and the callback reads them during
  // parsing, after this function has returned. The callback's copy keeps them alive.
  auto s = std::make_shared<MatchSettings>();
  CLI::App* cmd = app.add_subcommand("match", "Play whole matches of autopilot players");
  cmd->add_option("--seed", s->seed, "Seed of the match; the same seed plays the same match");
  cmd->add_option("--players", s->players, "Players a room")->check(CLI::Range(1, 6));
  cmd->add_option("--server", s->server, "A room server elsewhere: udp:HOST:PORT");
  cmd->add_option("--services", s->services, "The online services elsewhere: http://HOST:PORT");
  cmd->add_flag("--realtime", s->realtime, "Pace the game to the wall clock");
  cmd->add_option("--rooms", s->rooms, "Matches side by side against one server")
      ->check(CLI::Range(1, 1000));
  cmd->add_flag("--json", s->json, "Print a machine-readable summary");
  cmd->add_flag("--to-time-out", s->toTimeOut, "Play on after a win until the clock runs out");
  cmd->add_option("--fps", s->fps, "Frames a second of each player's engine")
      ->check(CLI::Range(10, 240));
  cmd->add_option("--server-pid", s->serverPid,
                  "Process id of the --server, to report its CPU time per room");
  cmd->callback([s] {
    const int rc = Run(*s);
    // CLI11 carries the status out of the parse as an exception; a plain return from the callback
    // would count as success.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena

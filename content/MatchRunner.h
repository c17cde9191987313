#pragma once
// Runs whole matches of autopilot players in one process: every player its own engine with the
// game's content, all stepped in one loop with a fixed frame time, against a room server in
// process on the loopback (or a room server elsewhere over UDP) and the online services at the
// given address. What `arena match`, the match benchmark and the match scenario share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/MatchHeroTable.h"
#include "services/ServicesSettings.h"

namespace arena {

struct MatchRunOptions {
  std::uint64_t seed = 1;
  int players = 6;  // a room, 1..6
  int rooms = 1;    // rooms side by side against one server, numbered from 1
  // Paces the loop to the wall clock.
  bool realtime = false;
  // At most this many game seconds a wall second (0: as fast as it goes); realtime is 1.
  double pace = 0;
  // "udp:HOST:PORT" of a running `arena room-server`; empty runs one in process on the loopback.
  std::string server;
  std::string appKey = "arena-match";
  services::ServicesSettings services;
  MatchHeroTable heroes;
  // Keep going after a win until every clock has run out (a full 300 s match).
  bool playToTimeOut = false;
  // After the end the players' hands come off the controls and the room settles this long, so
  // what was on its way (a last death token, an echo) has reached everyone before the summary.
  double settleSeconds = 2;
  // Stops a match that never ends, in game seconds from the start.
  double maxGameSeconds = 480;
  int lobbyCountdown = 45;
  // Frames a second of game time each player's engine runs (physics steps stay at 60 a second).
  int frameRate = 60;
  // Times the in-process room server's steps for serverCpuSeconds (two clock reads a step, each
  // a system call on some machines); the benchmark, which does not report it, turns it off.
  bool timeServer = true;
  // A line every 10 s of game time once a match runs; null prints nothing.
  std::function<void(const std::string&)> progress;
};

struct PlayerSummary {
  int room = 0;
  std::string name;
  std::string hero;
  std::string team;  // "Red", "Blue" or "-"
  int deaths = 0;
  int hitsLanded = 0;
  std::string result;      // what its own screen shows: "VICTORY", "DEFEAT", "TIMES OUT" or ""
  std::string scene;       // the scene it ended in
  int objectivePhase = 0;  // the phase its objective reached
  int objectiveProgress = 0;
  std::uint64_t frames = 0;
  std::uint64_t physicsSteps = 0;
};

struct RoomSummary {
  int room = 0;
  int redScore = 0;  // as the room's first player's clock shows them at the end
  int blueScore = 0;
  std::string winner;       // "Red", "Blue" or "" (a time-out)
  float clockLeft = 0;      // seconds left on the first player's clock
  bool scoresAgree = true;  // every player of the room shows the same scores
  bool played = false;      // some player stayed in the match scene and saw its clock
  std::string boardBefore, boardDuring, boardAfter;  // "free", "running" or "none"
};

struct MatchSummary {
  std::vector<PlayerSummary> players;
  std::vector<RoomSummary> rooms;
  double gameSeconds = 0;
  double wallSeconds = 0;
  // CPU time of the in-process room server's steps; 0 with a server elsewhere.
  double serverCpuSeconds = 0;
  std::uint64_t errors = 0;               // error and exception entries in the players' logs
  std::vector<std::string> errorSamples;  // the first few of them, with the player's name
};

// Throws std::invalid_argument for options out of range.
MatchSummary RunMatch(const MatchRunOptions& options);

// The room's entry on the room board at `services`: "free", "running" or "none"; "unreachable"
// when the board does not answer.
std::string RoomBoardState(const services::ServicesSettings& services, int room);

}  // namespace arena

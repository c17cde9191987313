/*
 * Plays whole matches without people and reports how they went. RunMatch builds one engine and one
 * autopilot per player, steps them on a shared game clock with an in-process room server or
 * against a given one, and looks at each room about ten times a second until all are over or time
 * runs out. It then lets the world settle and gathers scores, hits, errors and frame counts from
 * the engines. The room board is asked about each room before and after play, and also during it
 * once a lobby has marked the room running.
 */
#include "content/MatchRunner.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "content/AvatarTemplate.h"
#include "content/MatchContent.h"
#include "content/SampleScene.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/TextLabel.h"
#include "engine/Web.h"
#include "match/Autopilot.h"
#include "match/GameManager.h"
#include "match/HeldByName.h"
#include "match/MatchClock.h"
#include "match/ObjectiveProgress.h"
#include "match/PlayerCount.h"
#include "match/PlayerHealth.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "net/client/RoomClient.h"
#include "net/link/LoopbackHub.h"
#include "net/link/LoopbackTransport.h"
#include "net/server/RoomServer.h"

namespace arena {
namespace {

// One name per seat of a room. RunMatch indexes this with the player number, so its limit of 6
// players must not grow past the list.
constexpr const char* kNames[] = {"Ayla", "Bram", "Cato", "Dara", "Eino", "Fenn"};

// Counts the physics steps of its engine, for the summary.
class PhysicsStepCounter : public Component {
 public:
  std::uint64_t steps = 0;
  void OnPhysicsStep() override { ++steps; }
};

// One player at the table. The pilot is built on a reference to the engine, so the engine is
// declared first and destroyed last, and it sits on the heap so that its address survives the seat
// being moved into the vector.
struct Seat {
  int room = 0;
  int index = 0;
  std::string name;
  int hero = 0;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Autopilot> pilot;
  Ref<PhysicsStepCounter> counter;
  // The clock and the lobby the loop looks at, held between its looks.
  Ref<MatchClock> clock;
  Ref<PlayerCount> lobby;
};

// Counts the CPU time of the calling thread alone, so sleeping and the work of other threads stay
// out of a difference between two readings.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

MatchClock* ClockOf(Engine& e) {
  GameObject* o = e.Find("MatchClock");
  return o == nullptr ? nullptr : o->GetComponent<MatchClock>();
}

std::string ResultOf(Engine& e) {
  MatchClock* clock = ClockOf(e);
  return clock != nullptr && clock->resultText ? clock->resultText->text : std::string();
}

bool InMatchScene(Engine& e) {
  return e.activeSceneName() == kSampleScene;
}

// Lets the engines' web requests finish without moving game time on.
void SettleWeb(std::vector<Seat>& seats) {
  // Engines with nothing in flight are skipped, and the loop ends early once a pass finds none
  // busy. The cap of 1000 passes keeps a request that never finishes from hanging the run.
  for (int i = 0; i < 1000; ++i) {
    bool busy = false;
    for (Seat& s : seats) {
      Web& web = s.engine->web();
      if (web.inFlight() == 0) continue;
      busy = true;
      web.WaitForActivity(0.005);
      web.Poll();
    }
    if (!busy) return;
  }
}

// Any code that has a team and is not on the Blue side is reported as Red; a dash means no team
// yet.
std::string TeamName(const std::string& code) {
  if (!HasTeam(code)) return "-";
  return IsBlueSide(code) ? "Blue" : "Red";
}

}  // namespace

// Returns "unreachable" when no usable answer came, "none" when the list lacks the room, and
// otherwise the mark found in the name: for room 3, "Room 3" is "free" and "Room 3>" is "running".
// The request asks for at most 100 entries, so the answer speaks for those alone.
std::string RoomBoardState(const services::ServicesSettings& services, int room) {
  Web web;
  bool done = false;
  std::string state = "unreachable";
  const std::string url = services.leaderboardBaseUrl + Web::Escape(services.roomBoardPublicKey) +
                          "/entries?skip=0&take=100&username=&timePeriod=0";
  web.Get(url, nullptr, [&](const WebResponse& r) {
    done = true;
    if (!r.ok()) return;
    // A failed parse gives a discarded value, which is not an object, so the next check covers
    // both bad JSON and an unexpected shape.
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return;
    state = "none";
    const std::string name = "Room " + std::to_string(room);
    for (const auto& entry : j["entries"]) {
      if (!entry.is_object() || !entry.contains("Username") || !entry["Username"].is_string()) {
        continue;
      }
      const std::string username = entry["Username"].get<std::string>();
      if (username == name) state = "free";
      if (username == name + ">") state = "running";
    }
  });
  for (int i = 0; i < 1000 && !done; ++i) {
    web.WaitForActivity(0.01);
    web.Poll();
  }
  return state;
}

MatchSummary RunMatch(const MatchRunOptions& o) {
  if (o.players < 1 || o.players > 6) throw std::invalid_argument("--players must be 1 to 6");
  if (o.rooms < 1 || o.rooms > 1000) throw std::invalid_argument("--rooms must be 1 to 1000");
  if (o.frameRate < 10 || o.frameRate > 240) throw std::invalid_argument("--fps must be 10 to 240");
  const float kFrame = 1.0f / static_cast<float>(o.frameRate);
  // The end and the progress are looked at ten times a second, not every frame.
  const int checkEvery = std::max(1, o.frameRate / 10);
  std::uint64_t tick = 0;
  const bool local = o.server.empty();
  // Real time overrides the given pace. A pace of zero or less means no sleeping at all, so the
  // run goes as fast as it can.
  const double pace = o.realtime ? 1.0 : o.pace;

  // The room service: in process on the loopback, or the given server over UDP.
  std::unique_ptr<net::LoopbackHub> hub;
  // The server holds a reference to the listener, so hub, listener and server are declared in this
  // order and destroyed in reverse. The seats come later still, so their engines go before any of
  // the three.
  std::unique_ptr<net::LoopbackTransport> listener;
  std::unique_ptr<net::RoomServer> server;
  Log serverLog;
  RoomContentOptions room;
  if (local) {
    hub = std::make_unique<net::LoopbackHub>("arena-match", o.seed);
    listener = hub->Listen();
    net::RoomServerOptions so;
    so.appKeys = {o.appKey};
    server = std::make_unique<net::RoomServer>(*listener, serverLog, so);
    // This shared pointer has an empty owner and never deletes the hub; the unique pointer above
    // keeps it alive for as long as the engines use it.
    room.connector = std::shared_ptr<net::TransportConnector>(std::shared_ptr<void>(), hub.get());
  }
  // Room numbers pick settings rows (16 entries a row); every entry names the one server.
  const std::string address = local ? hub->address() : o.server;
  // Rooms count from 1 while rows count from 0, hence one extra row: 2 rooms need rows 0 to 2,
  // which is 48 entries.
  for (int k = 0; k < 16 * (o.rooms + 1); ++k) {
    room.settings.servers.push_back({"match-" + std::to_string(k), o.appKey, address});
  }
  MatchContentOptions content;
  content.heroes = o.heroes;
  content.services = o.services;
  content.lobbyCountdown = o.lobbyCountdown;

  MatchSummary summary;
  for (int r = 1; r <= o.rooms; ++r) {
    RoomSummary rs;
    rs.room = r;
    rs.boardBefore = RoomBoardState(o.services, r);
    summary.rooms.push_back(rs);
  }

  // Distinct heroes in a room, shuffled by the seed.
  std::vector<Seat> seats;
  Random shuffle(o.seed);
  const int heroCount = static_cast<int>(o.heroes.heroes.size());
  for (int r = 1; r <= o.rooms; ++r) {
    std::vector<int> heroes(static_cast<std::size_t>(heroCount));
    std::iota(heroes.begin(), heroes.end(), 0);
    // Walks down from the last hero, swapping each with one at or below it. The index stays in
    // bounds only because Range leaves out its upper bound.
    for (int i = heroCount - 1; i > 0; --i) {
      std::swap(heroes[static_cast<std::size_t>(i)],
                heroes[static_cast<std::size_t>(shuffle.Range(0, i + 1))]);
    }
    for (int i = 0; i < o.players; ++i) {
      Seat s;
      s.room = r;
      s.index = i;
      s.name = std::string(kNames[i]) + (o.rooms > 1 ? std::to_string(r) : "");
      // With more players than heroes the modulo starts the shuffled list again, so heroes then
      // repeat within a room.
      s.hero = heroes[static_cast<std::size_t>(i % heroCount)];
      EngineOptions eo;
      eo.name = s.name;
      // The factor 7 is larger than the highest seat index, 5, so no two seats share a seed: room
      // 1 covers 7 to 12 and room 2 begins at 14.
      eo.seed = o.seed * 1000003 + static_cast<std::uint64_t>(r * 7 + i);
      s.engine = std::make_unique<Engine>(eo);
      Engine& e = *s.engine;
      e.log().SetMaxEntries(5000);
      // The preferences must be in place before the scene is loaded, since the match takes its
      // hero from "hro".
      e.prefs().SetInt("Room", r);
      e.prefs().SetInt("Server", r);
      e.prefs().SetInt("hro", s.hero);
      e.prefs().SetString("DefaultName", s.name);
      RegisterRoomContent(e, room);
      RegisterMatchContent(e, room, content);
      e.LoadScene(kSampleScene);
      e.Frame(0);
      // Added after the zero-length frame, so the count starts with the match's own frames.
      s.counter = &e.CreateObject("PhysicsStepCounter").AddComponent<PhysicsStepCounter>();
      s.pilot = std::make_unique<Autopilot>(e, eo.seed ^ 0x5eedULL);
      seats.push_back(std::move(s));
    }
  }

  // Taken after all the engines are built, so loading counts neither in the wall time nor in the
  // pacing.
  const auto wallStart = std::chrono::steady_clock::now();
  std::vector<bool> duringChecked(static_cast<std::size_t>(o.rooms), false);
  // A room whose match is over waits, its players' hands off the controls, for the others.
  std::vector<bool> finished(static_cast<std::size_t>(o.rooms), false);
  // A value of -1 means the room has not finished; the summary then falls back to the clock's
  // reading at the end.
  std::vector<float> finishClock(static_cast<std::size_t>(o.rooms), -1);
  std::vector<double> nextProgress(static_cast<std::size_t>(o.rooms), -1);
  double now = 0;
  // One frame of the whole world: the server's step, then every player's frame.
  auto step = [&](bool drive) {
    now += kFrame;
    if (server && o.timeServer) {
      const double cpu = ThreadCpuSeconds();
      server->Step(now);
      summary.serverCpuSeconds += ThreadCpuSeconds() - cpu;
    } else if (server) {
      server->Step(now);
    }
    for (Seat& s : seats) {
      // Only the driving stops for a finished room or a player outside the match scene. The engine
      // still gets its frame, which keeps all players on the same game time.
      if (drive && !finished[static_cast<std::size_t>(s.room - 1)] && InMatchScene(*s.engine)) {
        s.pilot->Drive();
      }
      s.engine->Frame(kFrame);
    }
    if (pace > 0) {
      // The wake-up time is counted from the start, not from the last frame, so a slow frame is
      // caught up later instead of adding up. At pace 2, game second 10 is due 5 real seconds in.
      std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(now / pace));
    }
  };
  while (now < o.maxGameSeconds) {
    step(true);

    if (++tick % static_cast<std::uint64_t>(checkEvery) != 0) continue;
    bool allDone = true;
    for (int r = 1; r <= o.rooms; ++r) {
      const auto ri = static_cast<std::size_t>(r - 1);
      // The first seat still in the match scene speaks for the room in the progress line and the
      // finishing clock.
      Seat* first = nullptr;
      bool roomDone = true;
      bool anyMarked = false;
      for (Seat& s : seats) {
        if (s.room != r) continue;
        Engine& e = *s.engine;
        if (first == nullptr && InMatchScene(e)) first = &s;
        PlayerCount* lobby = FindHeld(e, s.lobby, "PlayerCount");
        anyMarked = anyMarked || (lobby != nullptr && lobby->roomMarkedRunning);
        // A player who has left the scene does not hold the room back; if all of them have left,
        // the room counts as done.
        if (!InMatchScene(e)) continue;
        MatchClock* clock = FindHeld(e, s.clock, "MatchClock");
        const std::string* result =
            clock != nullptr && clock->resultText ? &clock->resultText->text : nullptr;
        const bool won = result != nullptr && (*result == "VICTORY" || *result == "DEFEAT");
        // A stopped clock always ends the match for this player. A shown result ends it too,
        // unless the run is meant to play until time is out. With no clock found the player is
        // still playing.
        const bool over = clock != nullptr && (!clock->running || (won && !o.playToTimeOut));
        if (!over) roomDone = false;
      }
      // Asked once per room. The web requests are settled first so that a pending update to the
      // board has a chance to land before it is read.
      if (anyMarked && !duringChecked[ri]) {
        duringChecked[ri] = true;
        SettleWeb(seats);
        summary.rooms[ri].boardDuring = RoomBoardState(o.services, r);
      }
      if (first != nullptr && o.progress) {
        MatchClock* clock = FindHeld(*first->engine, first->clock, "MatchClock");
        // The first report comes 10 game seconds after the clock is first seen, then every 10: a
        // clock seen at 3 is reported from 13, 23 and so on.
        if (clock != nullptr && nextProgress[ri] < 0) nextProgress[ri] = now + 10;
        if (clock != nullptr && now >= nextProgress[ri]) {
          nextProgress[ri] += 10;
          int alive = 0, total = 0;
          for (GameObject* a : first->engine->FindAllWithTag(kPlayerTag)) {
            auto* m = a->GetComponent<TeamMember>();
            if (m == nullptr || !HasTeam(m->teamCode)) continue;
            ++total;
            // An avatar at a height of -100 or lower is in the total but not among the living.
            alive += a->transform().position().y > -100 ? 1 : 0;
          }
          o.progress("room " + std::to_string(r) + "  clock " +
                     MatchClock::ClockText(clock->timeLeft) + "  Red " +
                     std::to_string(clock->lastRedScore) + "  Blue " +
                     std::to_string(clock->lastBlueScore) + "  alive " + std::to_string(alive) +
                     "/" + std::to_string(total));
        }
      }
      // Runs once per room. The clock is saved now because the room's engines go on stepping while
      // other rooms play.
      if (roomDone && !finished[ri]) {
        finished[ri] = true;
        if (MatchClock* clock = first == nullptr ? nullptr : ClockOf(*first->engine)) {
          finishClock[ri] = clock->timeLeft;
        }
        for (Seat& s : seats) {
          if (s.room == r) s.pilot->Release();
        }
      }
      allDone = allDone && roomDone;
    }
    if (allDone) break;
  }
  // Also covers rooms that were still playing when the time limit ended the loop.
  for (Seat& s : seats) s.pilot->Release();
  // The end is fixed once, before the first step. These undriven steps let late messages arrive,
  // and they are included in the game seconds reported below.
  for (const double end = now + o.settleSeconds; now < end;) step(false);
  summary.gameSeconds = now;
  summary.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  SettleWeb(seats);

  // Who hit whom: each victim's owner counts the hits it took by the hitter's room client.
  for (int r = 1; r <= o.rooms; ++r) {
    std::map<std::uint32_t, std::size_t> byClient;
    for (std::size_t i = 0; i < seats.size(); ++i) {
      if (seats[i].room != r) continue;
      if (auto* client = seats[i].engine->FindComponent<net::RoomClient>()) {
        byClient[client->clientID()] = i;
      }
    }
    // Hits are stored with the victim, so all seats of the room must be read before any hitter's
    // total is complete; that is why the summaries need a second pass. If a victim lists 3 hits
    // from a client, that client's seat gains 3. Clients that match no seat here are ignored.
    std::vector<int> landed(seats.size(), 0);
    for (Seat& s : seats) {
      if (s.room != r) continue;
      TeamMember* me = LocalMember(*s.engine);
      auto* health = me == nullptr ? nullptr : me->gameObject().GetComponent<PlayerHealth>();
      if (health == nullptr) continue;
      for (auto [client, hits] : health->hitsTakenFrom) {
        auto it = byClient.find(client);
        if (it != byClient.end()) landed[it->second] += hits;
      }
    }
    RoomSummary& rs = summary.rooms[static_cast<std::size_t>(r - 1)];
    bool firstSeen = false;
    for (std::size_t i = 0; i < seats.size(); ++i) {
      Seat& s = seats[i];
      if (s.room != r) continue;
      Engine& e = *s.engine;
      PlayerSummary p;
      p.room = r;
      p.name = s.name;
      p.hero = s.hero < heroCount ? o.heroes.heroes[static_cast<std::size_t>(s.hero)].name : "?";
      TeamMember* me = LocalMember(e);
      p.team = me == nullptr ? "-" : TeamName(me->teamCode);
      auto* health = me == nullptr ? nullptr : me->gameObject().GetComponent<PlayerHealth>();
      p.deaths = health == nullptr ? 0 : health->deaths;
      p.hitsLanded = landed[i];
      p.scene = e.activeSceneName();
      p.result = InMatchScene(e) ? ResultOf(e) : "";
      if (GameManager* gm = GameManager::Find(e); gm != nullptr && gm->objective) {
        p.objectivePhase = gm->objective->phase;
        p.objectiveProgress = gm->objective->progress;
      }
      p.frames = e.frameCount();
      p.physicsSteps = s.counter ? s.counter->steps : 0;
      // The count takes in each engine's errors and exceptions, while the samples stop at five for
      // the whole run.
      summary.errors += e.log().Count(LogLevel::Error) + e.log().Count(LogLevel::Exception);
      for (const LogEntry& entry : e.log().entries()) {
        if (summary.errorSamples.size() >= 5) break;
        if (entry.level == LogLevel::Error || entry.level == LogLevel::Exception) {
          summary.errorSamples.push_back(s.name + ": " + entry.message);
        }
      }
      if (MatchClock* clock = InMatchScene(e) ? ClockOf(e) : nullptr) {
        // The first player with a clock supplies the room's scores, and the later ones are
        // compared with them; any difference clears scoresAgree.
        if (!firstSeen) {
          firstSeen = true;
          rs.played = true;
          rs.redScore = clock->lastRedScore;
          rs.blueScore = clock->lastBlueScore;
          rs.clockLeft = finishClock[static_cast<std::size_t>(r - 1)] >= 0
                             ? finishClock[static_cast<std::size_t>(r - 1)]
                             : clock->timeLeft;
          // A side wins by passing the limit, not by reaching it: with a limit of 20, a score of
          // 20 names no winner and 21 does.
          if (rs.redScore > clock->scoreLimit) rs.winner = "Red";
          if (rs.blueScore > clock->scoreLimit) rs.winner = "Blue";
        } else if (clock->lastRedScore != rs.redScore || clock->lastBlueScore != rs.blueScore) {
          rs.scoresAgree = false;
        }
      }
      summary.players.push_back(std::move(p));
    }
    // Read while the seats still hold their engines, so it shows the board before those are torn
    // down.
    rs.boardAfter = RoomBoardState(o.services, r);
  }
  return summary;
}

}  // namespace arena

// `arena services-load`: a service host in this process over SQLite (a temporary folder) or
// PostgreSQL (--db), and many concurrent clients, each on its own kept-alive connection, driving
// one kind of request at a time. Prints requests per second and p50/p99 latency per kind.

#include <httplib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/arena/ServicesLoad.h"
#include "engine/Web.h"
#include "services/host/LocalServices.h"

namespace arena {
namespace {

// The defaults give 50 clients, 3 seconds for each kind and 200 users on the board. An empty db
// selects the temporary SQLite store.
struct LoadSettings {
  std::string db;
  int clients = 50;
  double seconds = 3;
  int boardEntries = 200;
};

// A fixed public key of the load's own board; any 64-hex key addresses a board.
constexpr const char* kLoadBoard =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

using Clock = std::chrono::steady_clock;

// One kind of request to measure. All client threads call the same send at once, so it may read
// shared data but must not change it without a lock.
struct Kind {
  const char* name;
  // Sends one request as client `c`, its `n`th; true when the answer was a success.
  std::function<bool(httplib::Client&, int c, int n)> send;
};

// Runs one kind for the set time and prints its line. Each client sends its next request only
// after the last one was answered, so at most s.clients requests are under way and a slower host
// also receives fewer of them.
void RunKind(int port, const LoadSettings& s, const Kind& kind) {
  // Sized before any thread starts and never resized after that. Each thread appends only to its
  // own inner vector, so no lock is needed until the lists are merged after the joins.
  std::vector<std::vector<double>> latencies(s.clients);
  std::atomic<long> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // A plain variable that the threads read. It is written before go is set, and a thread reads it
  // only after seeing go, which makes the value visible without a race.
  Clock::time_point end;
  for (int c = 0; c < s.clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      while (!go) std::this_thread::yield();
      // The deadline is tested before a send, so a request begun just before it still finishes and
      // is counted.
      for (int n = 0; Clock::now() < end; ++n) {
        auto t0 = Clock::now();
        bool ok = kind.send(client, c, n);
        // Failed requests are timed as well, so the request count, rate and percentiles include
        // them.
        latencies[c].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ok) ++failures;
      }
    });
  }
  auto start = Clock::now();
  // The seconds are fractional while the clock counts whole ticks, so the conversion must be
  // explicit.
  end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
  go = true;
  for (auto& t : threads) t.join();
  // Taken after the joins, so the rate divides by the real time, including requests that ran past
  // the deadline.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Picks the sample at index p times the count, rounded down and capped at the last one. With 250
  // sorted samples p50 is index 125 and p99 is index 247 (from 247.5); with no samples the result
  // is 0.
  auto pct = [&](double p) {
    return all.empty() ? 0.0
                       : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
  };
  std::printf("%-28s %8zu requests %9.0f req/s   p50 %6.2f ms   p99 %6.2f ms   failures %ld\n",
              kind.name, all.size(), all.size() / elapsed, pct(0.50), pct(0.99), failures.load());
  std::fflush(stdout);
}

int RunLoad(const LoadSettings& s) {
  // The negated comparison also rejects a NaN duration. The board needs 100 entries because the
  // query below asks for 100.
  if (s.clients < 1 || !(s.seconds > 0) || s.boardEntries < 100) {
    std::fprintf(stderr,
                 "services-load: --clients 1 or more, --seconds above 0, "
                 "--board-entries 100 or more\n");
    return 2;
  }
  std::unique_ptr<services::LocalServices> local;
  try {
    local = std::make_unique<services::LocalServices>(s.db, s.clients + 8);
  } catch (const services::StoreError& e) {
    std::fprintf(stderr, "services-load: %s\n", e.what());
    return 1;
  }
  // A reference into local, which therefore has to live until the last kind has run.
  services::ServiceHost& host = local->host();
  std::printf("services-load: %d clients, %.1f s per kind, store %s\n", s.clients, s.seconds,
              local->store().Describe().c_str());

  const std::string board = std::string("/leaderboards/") + kLoadBoard + "/entries";
  // Posts one score as the given user. A result without a response tests false, so a broken
  // connection counts as a failure just like a status other than 200.
  auto upload = [&](httplib::Client& client, int user) {
    std::string body = Web::EncodeForm({{"username", "Room " + std::to_string(user)},
                                        {"score", "0"},
                                        {"extra", " "},
                                        {"userGuid", std::to_string(user)}});
    auto r = client.Post(board.c_str(), body, "application/x-www-form-urlencoded");
    return r && r->status == 200;
  };
  {
    // Sends users 1 to boardEntries one after another before any timing starts. The block closes
    // this connection before the measured clients connect.
    httplib::Client seed("127.0.0.1", host.port());
    for (int u = 1; u <= s.boardEntries; ++u) upload(seed, u);
  }
  const std::vector<Kind> kinds = {
      {"room board upload",
       [&](httplib::Client& c, int client, int n) {
         // Stays within the seeded user numbers, with clients starting 7 apart. With 200 entries,
         // client 3 at request 180 gives 21 + 180 = 201, remainder 1, so user 2.
         return upload(c, 1 + (client * 7 + n) % s.boardEntries);
       }},
      {"board query, 100 entries",
       [&](httplib::Client& c, int, int) {
         auto r = c.Get((board + "?skip=0&take=100&timePeriod=0").c_str());
         return r && r->status == 200;
       }},
      {"record PUT",
       [&](httplib::Client& c, int client, int n) {
         // The request number changes the body each time. Client 4 at request 9 sends
         // {"asa":"Player 4","fdf":"LengthUI:9;hro:2"} to its own record, load4.json.
         std::string body = R"({"asa":"Player )" + std::to_string(client) +
                            R"(","fdf":"LengthUI:)" + std::to_string(n) + R"(;hro:2"})";
         auto r = c.Put(("/records/load" + std::to_string(client) + ".json").c_str(), body,
                        "application/json");
         return r && r->status == 200;
       }},
      {"record GET",
       [&](httplib::Client& c, int client, int) {
         // Reads the record the same client number wrote in the PUT run, so this kind must stay
         // after that one in the list.
         auto r = c.Get(("/records/load" + std::to_string(client) + ".json").c_str());
         return r && r->status == 200;
       }},
  };
  // Kinds run one at a time against the same host and store, so their timings do not mix and later
  // kinds find the earlier data. Failed requests appear in the printed line and do not change the
  // exit status.
  for (const Kind& k : kinds) RunKind(host.port(), s, k);
  return 0;
}

}  // namespace

void AddServicesLoadCommand(CLI::App& app) {
  // Shared with the callback, because parsing fills these fields after this function has returned.
  auto s = std::make_shared<LoadSettings>();
  CLI::App* cmd = app.add_subcommand(
      "services-load", "Measure a service host in this process under concurrent clients");
  cmd->add_option("--db", s->db,
                  "PostgreSQL connection address; default: SQLite in a temporary "
                  "folder");
  cmd->add_option("--clients", s->clients, "Concurrent clients")->capture_default_str();
  cmd->add_option("--seconds", s->seconds, "Seconds per kind of request")->capture_default_str();
  cmd->add_option("--board-entries", s->boardEntries, "Entries on the board")
      ->capture_default_str();
  cmd->callback([s] {
    int rc = RunLoad(*s);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena

// `arena room-load`: R rooms of simulated players against a running room server, speaking the
// room protocol over the ENet transport. Each player spawns one object with a model and two
// transforms, then every tick sends one reliable property change and two transform updates.
// Once a second it prints what the server relayed, the server's CPU time per room, bytes per
// client and the echo round trip of the property changes.
//
// The players run on several threads, each waiting on its players' sockets, so the figures are
// the server's and not the generator's; the summary shows the generator's own CPU and how many
// ticks it sent late, which would say otherwise.

#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/arena/Checks.h"
#include "apps/arena/Commands.h"
#include "net/link/EnetTransport.h"
#include "net/testing/ProcessWatch.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/Protocol.h"

namespace arena {
namespace {

using Clock = std::chrono::steady_clock;

// A tick sent this much after its moment counts as late: the generator could not keep up.
constexpr double kLate = 0.005;

// The command line fills this before the run, and the workers read it by reference without locks,
// so it must not change while they run. Zero in threads means the count is chosen from the
// machine's cores.
struct LoadSettings {
  std::string server = "udp:127.0.0.1:7450";
  int rooms = 1;
  int clientsPerRoom = 6;
  double tickHz = 20;
  double seconds = 10;
  double warmup = 2;
  int threads = 0;
  int serverPid = 0;
  std::string appKey;
  std::string roomPrefix = "load-";
  std::string phase = "spread";
};

// All times in this command are seconds since one shared start, so moments taken on different
// threads can be compared and subtracted directly.
double Seconds(Clock::time_point t, Clock::time_point start) {
  return std::chrono::duration<double>(t - start).count();
}

// User and system time of the whole process, summed over all its threads, so only the difference
// of two calls says how busy the generator was.
double OwnCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What one worker has seen; the main thread reads the counters and swaps out the round trips.
struct WorkerTotals {
  // The counters from here to lateTicks only grow. The main thread never resets them and takes
  // rates from the difference of two readings.
  std::atomic<std::uint64_t> messages{0};
  std::atomic<std::uint64_t> bytesUp{0};
  std::atomic<std::uint64_t> bytesDown{0};
  std::atomic<std::uint64_t> datagramsUp{0};
  std::atomic<std::uint64_t> datagramsDown{0};
  std::atomic<std::uint64_t> lateTicks{0};
  // Link totals of the worker's players: frames sent, of them acknowledgement-only, and
  // reliable segments sent again.
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> ackOnly{0};
  std::atomic<std::uint64_t> resent{0};
  // Players able to tick now. It falls again when such a player closes, so ready plus closed
  // reaches the number of players once each has either joined or failed.
  std::atomic<int> ready{0};
  std::atomic<int> closed{0};
  std::mutex mutex;
  std::vector<float> echoMs;  // guarded by mutex
  std::string lastError;      // guarded by mutex
};

// One simulated player, driven by a single worker thread. It goes from Connecting to Joining when
// the link is up, to Ready once the server's Joined is answered with a spawn, and to Closed on a
// refusal, a bad packet or a disconnect. Its own fields need no lock; what other threads read goes
// through WorkerTotals.
class SimClient {
 public:
  SimClient(std::string room, double phase) : room_(std::move(room)), phase_(phase) {}

  bool Start(const net::UdpAddress& server, std::string& error) {
    transport_ = net::EnetClientTransport::Connect(server, {.timeoutSeconds = 5}, error);
    return transport_ != nullptr;
  }

  bool ready() const { return state_ == State::Ready; }
  bool closed() const { return state_ == State::Closed; }
  double nextTick() const { return nextTick_; }
  int socket() const { return transport_->socketHandle(); }

  // Fixes the first tick. Until this is called nextTick_ is 0, so a Ready player would look long
  // overdue; Run calls it for every player before it looks at any tick.
  void BeginTicking(double start) { nextTick_ = start + phase_; }

  // Takes in whatever arrived; `now` stamps echo round trips.
  void Receive(double now, const LoadSettings& settings, WorkerTotals& totals) {
    // Step takes in the network's state at this time, then the loop drains every event it
    // produced, so one call can handle several packets with the same time stamp.
    transport_->Step(now);
    net::TransportEvent e;
    while (transport_->Poll(e)) {
      switch (e.kind) {
        case net::TransportEvent::Kind::Connected:
          state_ = State::Joining;
          // The room is named in the Hello, so it can go out only once the connection stands; the
          // player then waits in Joining for the server's answer.
          Send(net::Channel::Reliable,
               net::EncodeMessage(net::Hello{net::kProtocolVersion, settings.appKey, room_}));
          break;
        case net::TransportEvent::Kind::Disconnected:
          Close("disconnected: " + e.reason, totals);
          break;
        case net::TransportEvent::Kind::Received:
          // A refused player may still have packets queued. Without this test a late Joined would
          // make it Ready again and count it both as ready and as closed.
          if (state_ != State::Closed) ReadPacket(e.bytes, now, totals);
          break;
      }
    }
  }

  // Needs a Ready player, since object_ is set only on joining. It sends one reliable property
  // change and one unreliable packet with both transforms, then flushes.
  void Tick(double now, double period, WorkerTotals& totals) {
    // Measured against the planned moment, so it must come before nextTick_ moves on.
    if (now - nextTick_ > kLate) totals.lateTicks.fetch_add(1, std::memory_order_relaxed);
    // The next tick follows from the plan and not from the present time, so small delays do not
    // add up. At 20 Hz a tick due at 1.00 and sent at 1.02 is followed by one at 1.05; sent at
    // 1.07, it is followed by one at 1.12, and the player keeps that shifted phase.
    nextTick_ += period;
    if (nextTick_ < now) nextTick_ = now + period;  // fell a whole tick behind: skip it
    ++tick_;

    std::vector<std::uint8_t> model;
    net::WriteStream stream(model);
    // The tick number differs each time, so every update carries a real change to the property
    // that the spawn set to 0.
    stream.WriteVarintProperty(1, tick_);
    std::uint32_t update = nextUpdate_++;
    // The slot is reused after 1024 updates, about 51 seconds at 20 Hz: update 1025 overwrites
    // update 1. The id is stored with the time so that an echo older than that is recognised and
    // left out.
    sentAt_[update % sentAt_.size()] = {update, now};
    net::ModelDeltas deltas;
    deltas.updateId = update;
    deltas.deltas.push_back({object_, 0, model});
    Send(net::Channel::Reliable, net::EncodeMessage(deltas));

    std::vector<std::uint8_t> poses;
    // The keys 0 and 1 are the two transforms declared in the spawn. Both draw on one sequence
    // counter, so each key sees rising numbers with gaps: 1, 3, 5 for key 0 and 2, 4, 6 for key 1.
    for (std::uint32_t key = 0; key < 2; ++key) {
      net::TransformUpdate t;
      t.objectId = object_;
      t.key = key;
      t.sequence = ++sequence_;
      // The object moves round a circle of radius 10 by 0.05 radians a tick, so no two successive
      // poses are equal. The second transform runs one radian ahead of the first.
      float a = static_cast<float>(tick_) * 0.05f + static_cast<float>(key);
      t.pose.position = {std::cos(a) * 10.0f, 0.0f, std::sin(a) * 10.0f};
      net::AppendMessage(poses, t);
    }
    Send(net::Channel::Unreliable, poses);
    transport_->Flush();
  }

  void Flush() { transport_->Flush(); }
  const net::FrameLink& link() const { return transport_->link(); }

  // Traffic since the last call.
  net::EnetTraffic TakeTraffic() {
    // The transport counts from its start, while the worker adds up what it gets from here, so
    // only the growth may be handed out. With 1000 bytes reported and 1600 sent by now, the caller
    // gets 600.
    net::EnetTraffic now = transport_->traffic();
    net::EnetTraffic delta{now.datagramsSent - reported_.datagramsSent,
                           now.datagramsReceived - reported_.datagramsReceived,
                           now.bytesSent - reported_.bytesSent,
                           now.bytesReceived - reported_.bytesReceived};
    reported_ = now;
    return delta;
  }

 private:
  enum class State { Connecting, Joining, Ready, Closed };

  void Send(net::Channel channel, const std::vector<std::uint8_t>& packet) {
    transport_->Send(net::EnetClientTransport::kConnection, channel, packet);
  }

  // Only the first reason takes effect: a disconnect that follows a refusal neither counts the
  // player twice nor replaces the refusal's text. This marks the player only; its transport stays
  // open and the worker goes on stepping it.
  void Close(const std::string& why, WorkerTotals& totals) {
    if (state_ == State::Closed) return;
    if (state_ == State::Ready) totals.ready.fetch_sub(1);
    state_ = State::Closed;
    totals.closed.fetch_add(1);
    std::lock_guard lock(totals.mutex);
    totals.lastError = "room " + room_ + ": " + why;
  }

  // Reads all messages of one packet. Joined, Echo and Error are acted on and other types are only
  // counted. A failure leaves the loop with its text in error, and the single Close at the end
  // deals with it.
  void ReadPacket(const std::vector<std::uint8_t>& packet, double now, WorkerTotals& totals) {
    net::PacketReader reader(packet, net::Sender::Server);
    net::MessageType type{};
    net::Bytes body;
    std::uint64_t count = 0;
    std::string error;
    while (reader.Next(type, body)) {
      ++count;
      if (type == net::MessageType::Joined) {
        net::Joined joined;
        if (!net::DecodeBody(body, joined, error)) break;
        OnJoined(joined.clientId, totals);
      } else if (type == net::MessageType::Echo) {
        net::Echo echo;
        if (!net::DecodeBody(body, echo, error)) break;
        const SentAt& s = sentAt_[echo.updateId % sentAt_.size()];
        // A slot that has been reused holds a newer id, and its time would give a round trip that
        // is too short.
        if (s.update == echo.updateId) {
          std::lock_guard lock(totals.mutex);
          // The time is when the worker took the packet in, so any wait before that is part of the
          // figure. An update sent at 2.000 and read at 2.012 gives 12 ms.
          totals.echoMs.push_back(static_cast<float>((now - s.at) * 1000.0));
        }
      } else if (type == net::MessageType::Error) {
        net::Error refusal;
        // The prefix keeps error from being empty even if the server gave no reason, so the player
        // is closed in that case too.
        if (net::DecodeBody(body, refusal, error)) error = "refused: " + refusal.reason;
        break;
      }
    }
    totals.messages.fetch_add(count, std::memory_order_relaxed);
    // Next returns false both at the end of the packet and on malformed input; this tells the two
    // apart.
    if (reader.failed()) error = reader.error();
    if (!error.empty()) Close(error, totals);
  }

  // Answers the server's Joined by spawning the player's one object. The spawn goes on the same
  // reliable channel as the later property changes and is sent before the state becomes Ready, so
  // no tick can name the object ahead of it.
  void OnJoined(net::ClientId id, WorkerTotals& totals) {
    clientId_ = id;
    object_ = net::SpawnedObjectId(id, 1);
    std::vector<std::uint8_t> model;
    // Gives property 1 its starting value; Tick writes the same property from 1 upwards.
    net::WriteStream(model).WriteVarintProperty(1, 0);
    net::Spawn spawn;
    spawn.object.objectId = object_;
    spawn.object.templateName = "LoadAvatar";
    spawn.object.owner = id;
    spawn.object.flags =
        net::object_flags::kPreventOwnershipTakeover | net::object_flags::kDestroyWhenOwnerLeaves;
    spawn.object.pose = net::Pose{};
    spawn.object.models.push_back({0, model});
    spawn.object.transforms.push_back({0, net::kNoClient, 0, std::nullopt});
    spawn.object.transforms.push_back({1, net::kNoClient, 0, std::nullopt});
    Send(net::Channel::Reliable, net::EncodeMessage(spawn));
    transport_->Flush();
    state_ = State::Ready;
    totals.ready.fetch_add(1);
  }

  // When an update was sent, by its id. Ids start at 1, so the 0 of an unused slot matches no
  // update that was sent.
  struct SentAt {
    std::uint32_t update = 0;
    double at = 0;
  };

  std::string room_;
  // Seconds after the common start at which this player ticks, from 0 to less than one period.
  double phase_;
  std::unique_ptr<net::EnetClientTransport> transport_;
  State state_ = State::Connecting;
  net::ClientId clientId_ = net::kNoClient;
  net::ObjectId object_ = 0;
  std::uint32_t nextUpdate_ = 1;
  std::uint32_t sequence_ = 0;
  std::uint32_t tick_ = 0;
  double nextTick_ = 0;
  std::array<SentAt, 1024> sentAt_{};
  net::EnetTraffic reported_;
};

// One thread's players: it waits on all their sockets at once and ticks each on its phase.
class Worker {
 public:
  // Keeps a reference to the settings, so they must outlive the worker. The start is the one the
  // main thread uses, which makes tickStart valid on this thread's clock.
  Worker(const LoadSettings& settings, Clock::time_point start)
      : settings_(settings), start_(start) {}

  // To be called only before the worker's thread starts, as the list of players has no lock.
  void Add(std::string room, double phase) { clients_.emplace_back(std::move(room), phase); }

  // The thread's whole life. After connecting, each round ticks the players that are due, sleeps
  // until the next tick or a datagram, takes in what came, and now and then publishes link totals.
  void Run(const net::UdpAddress& server, const std::atomic<bool>& ticking,
           const std::atomic<double>& tickStart, const std::atomic<bool>& stop) {
    for (SimClient& c : clients_) {
      std::string error;
      if (!c.Start(server, error)) {
        std::lock_guard lock(totals.mutex);
        totals.lastError = error;
        totals.closed.fetch_add(1);
      }
    }
    std::vector<pollfd> fds;
    for (SimClient& c : clients_) fds.push_back({c.socket(), POLLIN, 0});
    const double period = 1.0 / settings_.tickHz;
    bool started = false;
    double lastSweep = 0, lastTraffic = 0;
    while (!stop.load()) {
      double now = Seconds(Clock::now(), start_);
      // The main thread stores tickStart before it sets ticking, so a worker that sees the flag
      // also sees the right time. The local flag makes sure the phases are laid out once.
      if (!started && ticking.load()) {
        started = true;
        for (SimClient& c : clients_) c.BeginTicking(tickStart.load());
      }
      // No wait is longer than 10 ms, even with no tick due, so that the stop and ticking flags
      // are noticed soon.
      double nextDue = now + 0.01;
      if (started) {
        for (SimClient& c : clients_) {
          // A closed player's nextTick stays in the past. Were it not skipped here, it would pull
          // nextDue back and the loop would spin without waiting.
          if (!c.ready()) continue;
          if (now >= c.nextTick()) {
            // Stepped to the tick's time first, as a player's frame is: the link's clock is the
            // time it was last stepped to, and the tick's frames carry it.
            c.Receive(now, settings_, totals);
            // Receive may just have closed the player, so its state is asked again.
            if (c.ready()) c.Tick(now, period, totals);
          }
          nextDue = std::min(nextDue, c.nextTick());
        }
      }
      // The clock is read afresh because the ticks above took time. If the next one is already
      // due, the wait is 0 and ppoll only looks at the sockets.
      double wait = std::max(0.0, nextDue - Seconds(Clock::now(), start_));
      // The seconds field can stay 0 since the wait is at most 10 ms.
      timespec ts{0, static_cast<long>(wait * 1e9)};
      // After a failed wait, such as one cut short by a signal, revents says nothing useful, so
      // the round starts over with a new time.
      if (ppoll(fds.data(), fds.size(), &ts, nullptr) < 0) continue;
      now = Seconds(Clock::now(), start_);
      // Sockets with datagrams first; every client now and then, for ENet's own timers.
      bool sweep = now - lastSweep > 0.05;
      if (sweep) lastSweep = now;
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        // fds and clients_ share their order, so index i means the same player in both.
        if (sweep || (fds[i].revents & POLLIN) != 0) clients_[i].Receive(now, settings_, totals);
      }
      // Published ten times a second, so the byte and frame figures in a row can trail the message
      // count by about a tenth of a second.
      if (now - lastTraffic > 0.1) {
        lastTraffic = now;
        std::uint64_t frames = 0, ackOnly = 0, resent = 0;
        for (SimClient& c : clients_) {
          frames += c.link().framesBuilt();
          ackOnly += c.link().ackOnlyFrames();
          resent += c.link().retransmissions();
        }
        // These are stored and not added: the links keep running totals, summed anew each time.
        // The traffic below comes as growth since the last call and is therefore added.
        totals.frames.store(frames, std::memory_order_relaxed);
        totals.ackOnly.store(ackOnly, std::memory_order_relaxed);
        totals.resent.store(resent, std::memory_order_relaxed);
        for (SimClient& c : clients_) {
          net::EnetTraffic t = c.TakeTraffic();
          totals.bytesUp.fetch_add(t.bytesSent, std::memory_order_relaxed);
          totals.bytesDown.fetch_add(t.bytesReceived, std::memory_order_relaxed);
          totals.datagramsUp.fetch_add(t.datagramsSent, std::memory_order_relaxed);
          totals.datagramsDown.fetch_add(t.datagramsReceived, std::memory_order_relaxed);
        }
      }
    }
  }

  WorkerTotals totals;

 private:
  const LoadSettings& settings_;
  Clock::time_point start_;
  std::vector<SimClient> clients_;
};

// Running totals at one moment. Every rate printed is the difference of two of these over the time
// between them. serverCpu is empty when the server's time could not be read.
struct Snapshot {
  double at = 0;
  std::uint64_t messages = 0, bytesUp = 0, bytesDown = 0, datagramsUp = 0, datagramsDown = 0;
  std::uint64_t lateTicks = 0;
  std::uint64_t frames = 0, ackOnly = 0, resent = 0;
  std::optional<double> serverCpu;
};

// Takes the value at the nearest rank, without interpolation: for five values and p 0.5 the index
// is 0.5 * 4 + 0.5, cut to 2, the middle one. It reorders v, and an empty v gives 0.
double Percentile(std::vector<float>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Returns 2 for settings it cannot use, 1 if not every player joined in time, and otherwise 0.
// Players lost after the start show up in the output but do not change the result.
int RunRoomLoad(const LoadSettings& s) {
  net::UdpAddress server;
  std::string error;
  if (!net::ParseUdpAddress(s.server, server, error)) {
    std::fprintf(stderr, "room-load: %s\n", error.c_str());
    return 2;
  }
  // The negated comparisons also turn away a tick rate or run length that is not a number, which a
  // plain "less than" would let through.
  if (s.rooms < 1 || s.clientsPerRoom < 1 || !(s.tickHz > 0 && s.tickHz <= 1000) ||
      !(s.seconds > 0) || s.warmup < 0 || (s.phase != "spread" && s.phase != "aligned")) {
    std::fprintf(stderr,
                 "room-load: rooms and clients must be at least 1, the tick rate 0..1000 Hz, "
                 "the run longer than 0 s, and --phase spread or aligned\n");
    return 2;
  }
  // hardware_concurrency may return 0 when the count is unknown.
  int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Half the cores, leaving the rest to a server on the same machine: 4 cores give 2 threads, 32
  // give 8, and a single core still gives 1.
  int threads = s.threads > 0 ? s.threads : std::clamp(hardware / 2, 1, 8);
  // A room is never split between workers, so threads beyond the number of rooms would have no
  // players.
  threads = std::min(threads, s.rooms);
  const int total = s.rooms * s.clientsPerRoom;

  const auto start = Clock::now();
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < threads; ++i) workers.push_back(std::make_unique<Worker>(s, start));
  const double period = 1.0 / s.tickHz;
  for (int r = 0; r < s.rooms; ++r) {
    for (int c = 0; c < s.clientsPerRoom; ++c) {
      // Spread: players tick at evenly scattered moments of the tick, as separate devices do.
      double phase = 0;
      if (s.phase == "spread") {
        // Multiples of the golden ratio's fraction spread evenly over 0 to 1 for any number of
        // players. At 20 Hz the first three players get phases of 0, 30.9 and 11.8 ms.
        double x = (r * s.clientsPerRoom + c) * 0.6180339887498949;
        phase = (x - std::floor(x)) * period;
      }
      // Rooms are dealt out in turn: with 3 threads and 7 rooms, the first worker gets rooms 1, 4
      // and 7.
      workers[r % threads]->Add(s.roomPrefix + std::to_string(r + 1), phase);
    }
  }

  // The threads hold references to these, so they must be joined before this function returns.
  std::atomic<bool> ticking{false}, stop{false};
  std::atomic<double> tickStart{0};
  std::vector<std::thread> running;
  for (auto& w : workers) {
    // The worker's pointer is captured by value, because w changes with each turn of the loop
    // while the thread goes on running.
    running.emplace_back([&, wp = w.get()] { wp->Run(server, ticking, tickStart, stop); });
  }

  // Adds one counter over all workers. They keep counting meanwhile, so the sum is not of one
  // exact instant.
  auto sum = [&](auto field) {
    std::uint64_t n = 0;
    for (auto& w : workers) n += (w->totals.*field).load();
    return n;
  };
  auto readyCount = [&] {
    int n = 0;
    for (auto& w : workers) n += w->totals.ready.load();
    return n;
  };
  auto closedCount = [&] {
    int n = 0;
    for (auto& w : workers) n += w->totals.closed.load();
    return n;
  };
  auto lastError = [&] {
    for (auto& w : workers) {
      std::lock_guard lock(w->totals.mutex);
      if (!w->totals.lastError.empty()) return w->totals.lastError;
    }
    return std::string();
  };

  int rc = 0;
  const auto joinLimit = Clock::now() + std::chrono::seconds(15);
  // Closed players count too, so a run in which everybody is refused ends at once and does not sit
  // out the 15 seconds.
  while (readyCount() + closedCount() < total && Clock::now() < joinLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (readyCount() < total) {
    std::fprintf(stderr, "room-load: only %d of %d players joined (%s)\n", readyCount(), total,
                 lastError().c_str());
    rc = 1;
  } else {
    std::printf(
        "room-load: %d rooms x %d players at %s, %.0f Hz, %d threads, phases %s; server pid %d\n",
        s.rooms, s.clientsPerRoom, s.server.c_str(), s.tickHz, threads, s.phase.c_str(),
        s.serverPid);
    std::printf("%6s %12s %14s %9s %11s %11s %9s %9s %6s\n", "t s", "relayed/s", "srv ms/room/s",
                "srv MB", "up B/cl/s", "down B/cl/s", "echo p50", "echo p99", "gone");
    std::fflush(stdout);

    net::testing::ProcessWatch watch(s.serverPid);
    auto snap = [&] {
      Snapshot x;
      x.at = Seconds(Clock::now(), start);
      x.messages = sum(&WorkerTotals::messages);
      x.bytesUp = sum(&WorkerTotals::bytesUp);
      x.bytesDown = sum(&WorkerTotals::bytesDown);
      x.datagramsUp = sum(&WorkerTotals::datagramsUp);
      x.datagramsDown = sum(&WorkerTotals::datagramsDown);
      x.lateTicks = sum(&WorkerTotals::lateTicks);
      x.frames = sum(&WorkerTotals::frames);
      x.ackOnly = sum(&WorkerTotals::ackOnly);
      x.resent = sum(&WorkerTotals::resent);
      x.serverCpu = watch.CpuSeconds();
      return x;
    };
    // The start lies 10 ms ahead, the longest a worker waits before it looks at the flag again,
    // and is stored before the flag is set.
    tickStart.store(Seconds(Clock::now(), start) + 0.01);
    ticking.store(true);

    std::vector<float> measured;
    std::optional<Snapshot> measureFrom;
    std::optional<double> rssFirst, rssLast;
    double ownCpuFrom = 0;
    Snapshot last = snap();
    const double runEnd = last.at + s.warmup + s.seconds;
    // One row a second until warm-up and measurement are over. The last sleep is cut to what
    // remains, and rates stay right because they are divided by the time that really passed.
    for (int second = 1; last.at < runEnd; ++second) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(std::min(last.at + 1.0, runEnd))));
      Snapshot now = snap();
      std::vector<float> echo;
      for (auto& w : workers) {
        // Copying and clearing under one lock means each echo lands in exactly one row.
        std::lock_guard lock(w->totals.mutex);
        echo.insert(echo.end(), w->totals.echoMs.begin(), w->totals.echoMs.end());
        w->totals.echoMs.clear();
      }
      double dt = now.at - last.at;
      std::optional<double> rss = watch.RssMegabytes();
      char cpu[32] = "-", mb[32] = "-";
      if (now.serverCpu && last.serverCpu) {
        // CPU seconds become milliseconds per second and room: 0.3 s more over 1 s with 100 rooms
        // prints 3.000. Without a reading at both ends the column stays a dash.
        std::snprintf(cpu, sizeof cpu, "%.3f",
                      (*now.serverCpu - *last.serverCpu) * 1000.0 / dt / s.rooms);
      }
      if (rss) std::snprintf(mb, sizeof mb, "%.1f", *rss);
      bool warming = now.at - tickStart.load() < s.warmup;
      if (!warming) {
        if (!measureFrom) {
          // The totals from the start of this row, and not its end, so that the first measured
          // second is counted in full.
          measureFrom = last;
          rssFirst = rss;
          ownCpuFrom = OwnCpuSeconds();
        }
        measured.insert(measured.end(), echo.begin(), echo.end());
        rssLast = rss;
      }
      double p50 = Percentile(echo, 0.50), p99 = Percentile(echo, 0.99);
      // The per-client figures divide by all players of the run, so those that have gone still
      // count and pull the average down.
      std::printf("%6.0f %12.0f %14s %9s %11.0f %11.0f %8.2fms %8.2fms %6d%s\n",
                  now.at - tickStart.load(), (now.messages - last.messages) / dt, cpu, mb,
                  (now.bytesUp - last.bytesUp) / dt / total,
                  (now.bytesDown - last.bytesDown) / dt / total, p50, p99, closedCount(),
                  warming ? "  (warm-up)" : "");
      std::fflush(stdout);
      last = now;
    }

    if (measureFrom) {
      double dt = last.at - measureFrom->at;
      double p50 = Percentile(measured, 0.50), p99 = Percentile(measured, 0.99);
      std::printf("summary over %.1f s: %d rooms x %d players, %.0f Hz\n", dt, s.rooms,
                  s.clientsPerRoom, s.tickHz);
      std::printf("  messages relayed      %.0f /s\n",
                  (last.messages - measureFrom->messages) / dt);
      if (last.serverCpu && measureFrom->serverCpu) {
        double ms = (*last.serverCpu - *measureFrom->serverCpu) * 1000.0 / dt;
        std::printf("  server CPU            %.3f ms per room per second (%.1f ms/s in all)\n",
                    ms / s.rooms, ms);
      }
      if (rssFirst && rssLast) {
        std::printf("  server memory         %.1f MB at the start, %.1f MB at the end\n", *rssFirst,
                    *rssLast);
      }
      std::printf("  bytes per client      %.0f up, %.0f down per second\n",
                  (last.bytesUp - measureFrom->bytesUp) / dt / total,
                  (last.bytesDown - measureFrom->bytesDown) / dt / total);
      std::printf("  datagrams per client  %.1f up, %.1f down per second\n",
                  (last.datagramsUp - measureFrom->datagramsUp) / dt / total,
                  (last.datagramsDown - measureFrom->datagramsDown) / dt / total);
      std::printf("  echo round trip       p50 %.2f ms, p99 %.2f ms (%zu echoes)\n", p50, p99,
                  measured.size());
      std::printf(
          "  player frames         %.1f per player per second, %.1f of them only "
          "acknowledgements, %.2f segments sent again\n",
          (last.frames - measureFrom->frames) / dt / total,
          (last.ackOnly - measureFrom->ackOnly) / dt / total,
          (last.resent - measureFrom->resent) / dt / total);
      std::printf(
          "  generator             %.2f cores busy on %d threads, %llu late ticks, %d "
          "players gone\n",
          (OwnCpuSeconds() - ownCpuFrom) / dt, threads,
          static_cast<unsigned long long>(last.lateTicks - measureFrom->lateTicks), closedCount());
      if (closedCount() > 0) std::printf("  last error: %s\n", lastError().c_str());
    }
  }
  // Reached on the failed path as well. The threads use this function's locals, and destroying a
  // std::thread that was not joined would end the process.
  stop.store(true);
  for (std::thread& t : running) t.join();
  return rc;
}

}  // namespace

void AddRoomLoadCommand(CLI::App& app) {
  // The options and the callback are used when the command line is parsed, after this function has
  // returned. The callback's copy of the pointer keeps the settings alive until then.
  auto settings = std::make_shared<LoadSettings>();
  CLI::App* cmd =
      app.add_subcommand("room-load", "Load a running room server with simulated rooms");
  cmd->add_option("--server", settings->server, "Room server address, udp:<host>:<port>")
      ->capture_default_str();
  cmd->add_option("--rooms", settings->rooms, "Rooms to fill")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--clients", settings->clientsPerRoom, "Players per room")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--tick-hz", settings->tickHz, "Ticks per second of every player")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--seconds", settings->seconds, "Seconds to measure after the warm-up")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--warmup", settings->warmup, "Seconds left out of the summary at the start")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--threads", settings->threads, "Generator threads (0: half the cores, up to 8)")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--server-pid", settings->serverPid,
                  "Process id of the server, to read its CPU time and memory")
      ->check(NotNegative());
  cmd->add_option("--app-key", settings->appKey, "Application key to present");
  cmd->add_option("--room-prefix", settings->roomPrefix, "Room names are this and a number")
      ->capture_default_str();
  // Other words are not caught while parsing; RunRoomLoad refuses them with code 2.
  cmd->add_option("--phase", settings->phase,
                  "spread: players tick at scattered moments; aligned: all at once")
      ->capture_default_str();
  cmd->callback([settings] {
    int rc = RunRoomLoad(*settings);
    // Throwing carries the code out through CLI11's parsing, as the callback itself has no return
    // value.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena

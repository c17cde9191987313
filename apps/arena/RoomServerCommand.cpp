// `arena room-server`: one room server process. The transport-agnostic server core runs on the
// ENet transport; this file is only its outer loop, the one place that reads a real clock and
// blocks. What each client is sent waits for that client's next datagram (pacing, at most
// --pace-ms), so a player ticking at 20 Hz gets one datagram per tick. Rooms scale out by running
// more of these processes, one per entry of the game's server list.

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/arena/Checks.h"
#include "apps/arena/Commands.h"
#include "engine/Log.h"
#include "net/link/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "net/server/StepPacer.h"
#include "net/wire/Protocol.h"

namespace arena {
namespace {

constexpr std::uint16_t kDefaultPort = 7450;
// ENet numbers at most 4095 peers per host; some stay free for handshakes and goodbyes.
constexpr std::size_t kMaxClients = 3600;

struct RoomServerSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = kDefaultPort;
  std::size_t maxRooms = 100;
  std::size_t maxClientsPerRoom = 6;
  std::string logLevel = "info";
  std::vector<std::string> appKeys;
  double stepMs = 2;
  double paceMs = 50;
  double peerTimeout = 4;
  double emptyRoomLifetime = 0;
  // Against hostile clients; the defaults are far above what a match uses.
  net::RoomLimits limits;
  std::size_t clientBytesPerSecond = 64 << 10;
  std::size_t roomsPerAddress = 16;
  double idleAloneSeconds = 300;
  double handshakeTimeout = 3;
  std::size_t connectionsPerAddress = 64;
};

// The link's budget for what a client has not acknowledged must hold a whole join of the largest
// room, with room to spare for what the room sends meanwhile.
constexpr std::size_t kLargestRoomBytes = 32u << 20;

// SIGINT and SIGTERM become readable bytes on a descriptor, so the loop waits on the socket and
// on them together and no handler touches program state.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&mask_);
    sigaddset(&mask_, SIGINT);
    sigaddset(&mask_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask_, &previous_);
    fd_ = signalfd(-1, &mask_, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~StopSignals() {
    if (fd_ >= 0) close(fd_);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int fd() const { return fd_; }
  // The signal that arrived, or 0.
  int Take() {
    signalfd_siginfo info{};
    if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  sigset_t mask_{};
  sigset_t previous_{};
  int fd_ = -1;
};

bool ParseLogLevel(const std::string& text, LogLevel& level) {
  static const std::map<std::string, LogLevel> kLevels = {
      {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"error", LogLevel::Error}};
  auto it = kLevels.find(text);
  if (it == kLevels.end()) return false;
  level = it->second;
  return true;
}

int RunRoomServer(const RoomServerSettings& s) {
  LogLevel level = LogLevel::Info;
  if (!ParseLogLevel(s.logLevel, level)) {
    std::fprintf(stderr, "room-server: unknown log level \"%s\" (debug, info, error)\n",
                 s.logLevel.c_str());
    return 2;
  }
  if (s.maxRooms == 0 || s.maxClientsPerRoom == 0) {
    std::fprintf(stderr, "room-server: maximum rooms and clients per room must be at least 1\n");
    return 2;
  }
  if (s.maxRooms * s.maxClientsPerRoom > kMaxClients) {
    std::fprintf(stderr,
                 "room-server: %zu rooms of %zu clients is more than the %zu clients one process "
                 "holds; run more server processes\n",
                 s.maxRooms, s.maxClientsPerRoom, kMaxClients);
    return 2;
  }
  if (s.maxClientsPerRoom > net::wire_limits::kClientsPerRoom) {
    std::fprintf(stderr, "room-server: a room holds at most %zu clients\n",
                 net::wire_limits::kClientsPerRoom);
    return 2;
  }
  const net::RoomLimits& l = s.limits;
  if (l.objects > net::wire_limits::kObjectsPerRoom || l.roomBytes > kLargestRoomBytes) {
    std::fprintf(stderr, "room-server: --max-objects must be 1..%zu and --max-room-bytes 1..%zu\n",
                 net::wire_limits::kObjectsPerRoom, kLargestRoomBytes);
    return 2;
  }
  if (!(s.stepMs >= 0 && s.stepMs <= 100) || !(s.paceMs >= 0 && s.paceMs <= 1000) ||
      !(s.peerTimeout > 0)) {
    std::fprintf(stderr,
                 "room-server: --step-ms must be 0..100, --pace-ms 0..1000 and --peer-timeout "
                 "above 0\n");
    return 2;
  }
  Log log;
  log.EchoToStderr(level, "room-server ");
  // A server runs for days: keep the recent log only.
  log.SetMaxEntries(2000);

  StopSignals signals;
  if (signals.fd() < 0) {
    std::fprintf(stderr, "room-server: cannot watch for SIGINT and SIGTERM\n");
    return 1;
  }

  net::EnetServerOptions transportOptions;
  transportOptions.host = s.host;
  transportOptions.port = s.port;
  // Room for every client, plus some for connections still saying their Hello or goodbye.
  std::size_t clients = s.maxRooms * s.maxClientsPerRoom;
  transportOptions.maxConnections = std::min<std::size_t>(clients + clients / 8 + 16, 4095);
  static_assert(kMaxClients + kMaxClients / 8 + 16 <= 4095);
  transportOptions.timeoutSeconds = s.peerTimeout;
  transportOptions.joinPackets = true;
  transportOptions.sendBudgetBytes =
      std::max(transportOptions.sendBudgetBytes, 2 * s.limits.roomBytes + (1u << 20));
  transportOptions.handshakeTimeoutSeconds = s.handshakeTimeout;
  transportOptions.maxConnectionsPerAddress = s.connectionsPerAddress;
  // A burst from every client at once fits in the kernel's buffer (as far as it allows).
  transportOptions.socketBufferBytes =
      std::clamp<std::size_t>(clients * 4096, 256u << 10, 16u << 20);
  transportOptions.log = &log;
  std::string error;
  auto transport = net::EnetServerTransport::Listen(transportOptions, error);
  if (!transport) {
    std::fprintf(stderr, "room-server: %s\n", error.c_str());
    return 1;
  }

  net::RoomServerOptions serverOptions;
  serverOptions.appKeys = s.appKeys;
  serverOptions.maxClientsPerRoom = s.maxClientsPerRoom;
  serverOptions.maxRooms = s.maxRooms;
  serverOptions.emptyRoomLifetime = s.emptyRoomLifetime;
  serverOptions.limits = s.limits;
  serverOptions.clientBytesPerSecond = s.clientBytesPerSecond;
  serverOptions.roomsPerAddress = s.roomsPerAddress;
  serverOptions.idleAloneSeconds = s.idleAloneSeconds;
  // The core paces (it holds what each member is sent until that member speaks), so the
  // transport hands on whatever it is given at once.
  serverOptions.paceSeconds = s.paceMs / 1000.0;
  auto server = std::make_unique<net::RoomServer>(*transport, log, serverOptions);

  if (transport->socketBufferBytes() < transportOptions.socketBufferBytes) {
    log.Info("the socket's receive buffer is " + std::to_string(transport->socketBufferBytes()) +
             " bytes, less than the " + std::to_string(transportOptions.socketBufferBytes) +
             " asked for; raise net.core.rmem_max for full load");
  }
  std::string address = net::FormatUdpAddress({s.host, transport->port()});
  // Tests and scripts read the bound port from this line.
  std::printf("room-server listening on %s (at most %zu rooms of %zu clients)\n", address.c_str(),
              s.maxRooms, s.maxClientsPerRoom);
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const double stepInterval = s.stepMs / 1000.0;
  // Pings, timeouts and expiry still run when nothing arrives.
  constexpr double kIdleStep = 0.05;

  int stopSignal = 0;
  // Waits on the signals, and on the socket if `socket`, for up to `seconds`; false on a signal or
  // an error.
  auto wait = [&](double seconds, bool socket, bool& readable) {
    pollfd fds[2] = {{transport->socketHandle(), static_cast<short>(socket ? POLLIN : 0), 0},
                     {signals.fd(), POLLIN, 0}};
    seconds = std::max(0.0, seconds);
    timespec ts{static_cast<time_t>(seconds),
                static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    if (ppoll(fds, 2, &ts, nullptr) < 0 && errno != EINTR) {
      log.Error(std::string("waiting on the socket failed: ") + std::strerror(errno));
      return false;
    }
    if (fds[1].revents & POLLIN) {
      stopSignal = signals.Take();
      return false;
    }
    readable = (fds[0].revents & POLLIN) != 0;
    return true;
  };

  // Under load, datagrams that arrive within one step interval share a step and its fixed costs;
  // they wait in the kernel meanwhile, whose buffer is sized for a burst from every client.
  // (Taking each off the socket as it came cost twice the CPU at 100 rooms.) Under light load
  // each is handled as it comes, so a few clients' traffic, hostile or not, does not make every
  // player's datagrams wait for the step.
  net::StepPacer pacer({.interval = stepInterval});
  constexpr double kTrimSeconds = 1;
  double lastTrim = 0;
  bool freed = false;
  std::size_t lastConnections = 0;
  std::size_t lastRooms = 0;
  bool running = true;
  while (running) {
    const double stepAt = now();
    server->Step(stepAt);
    transport->Flush();
    pacer.Stepped(stepAt, transport->traffic().datagramsReceived);
    // What departed clients and closed rooms held lies mostly between blocks still in use,
    // where the allocator keeps it for later; once some went, it goes back to the system (at
    // most once a second: a trim walks the whole heap).
    const std::size_t connections = server->connectionCount();
    const std::size_t rooms = server->roomCount();
    freed = freed || connections < lastConnections || rooms < lastRooms;
    lastConnections = connections;
    lastRooms = rooms;
    if (freed && stepAt - lastTrim >= kTrimSeconds) {
      freed = false;
      lastTrim = stepAt;
      malloc_trim(0);
    }
    bool readable = false;
    if (!(running = wait(kIdleStep, true, readable))) break;
    if (readable) {
      const double hold = pacer.HoldFor(now());
      if (hold > 0) running = wait(hold, false, readable);
    }
  }

  const char* why = stopSignal == SIGTERM  ? "SIGTERM"
                    : stopSignal == SIGINT ? "SIGINT"
                                           : "an error";
  log.Info(std::string("stopping on ") + why + " with " +
           std::to_string(server->connectionCount()) + " clients in " +
           std::to_string(server->roomCount()) + " rooms");
  // The core tells every client the server is closing; give the goodbyes a moment to land.
  server.reset();
  const double deadline = now() + 1.0;
  while (transport->peersInUse() > 0 && now() < deadline) {
    transport->Flush();
    transport->Step(now());
    transport->Wait(0.01);
  }
  if (transport->peersInUse() > 0) {
    log.Info(std::to_string(transport->peersInUse()) +
             " connections had not finished closing; dropped");
  }
  transport.reset();
  std::printf("room-server stopped\n");
  std::fflush(stdout);
  return stopSignal != 0 ? 0 : 1;
}

}  // namespace

void AddRoomServerCommand(CLI::App& app) {
  auto settings = std::make_shared<RoomServerSettings>();
  CLI::App* cmd = app.add_subcommand("room-server", "Run a room server on UDP (ENet)");
  cmd->add_option("--host", settings->host, "Address to listen on")->capture_default_str();
  cmd->add_option("--port", settings->port, "UDP port to listen on; 0 takes a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--max-rooms", settings->maxRooms, "Rooms open at once")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--max-clients", settings->maxClientsPerRoom, "Clients per room")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--log-level", settings->logLevel, "debug, info or error")->capture_default_str();
  cmd->add_option("--app-key", settings->appKeys,
                  "Application key a client must present (repeat for several; none: any)");
  cmd->add_option(
         "--step-ms", settings->stepMs,
         "Shortest time between two server steps under load (datagrams then share a step), in "
         "milliseconds")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--pace-ms", settings->paceMs,
                  "Longest a client's packets wait for its next datagram, to share one; 0: never "
                  "wait")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--peer-timeout", settings->peerTimeout,
                  "Seconds of silence after which a client is dropped")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--empty-room-lifetime", settings->emptyRoomLifetime,
                  "Seconds an empty room keeps its objects")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--max-objects", settings->limits.objects,
                  "Networked objects a room holds, scene objects included")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--max-object-bytes", settings->limits.objectBytes,
                  "Bytes of state one object may hold")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--max-client-bytes", settings->limits.clientBytes,
                  "Bytes of state the objects one client owns may hold")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--max-room-bytes", settings->limits.roomBytes,
                  "Bytes of state one room may hold (all of it goes to every joiner)")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--client-bytes-per-second", settings->clientBytesPerSecond,
                  "Bytes a client may send a second (a second's worth at once, an eighth of it "
                  "just after connecting); more drops it. 0: no limit")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--rooms-per-address", settings->roomsPerAddress,
                  "Rooms the clients of one address may have opened at once; 0: no limit")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--idle-alone-seconds", settings->idleAloneSeconds,
                  "Seconds a client alone in its room may send nothing before it is dropped; 0: "
                  "never")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->add_option("--handshake-timeout", settings->handshakeTimeout,
                  "Seconds a connect may take to become a connection before it is forgotten")
      ->capture_default_str()
      ->check(Positive());
  cmd->add_option("--connections-per-address", settings->connectionsPerAddress,
                  "Connections (and connects under way) one address may hold; 0: no limit")
      ->capture_default_str()
      ->check(NotNegative());
  cmd->callback([settings] {
    int rc = RunRoomServer(*settings);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena

// What the room server's traffic costs a process on this machine before any room logic runs:
// a server process that answers every datagram from R rooms of 6 players ticking at 20 Hz with one
// datagram of a room frame's size, once over ENet (as the room server speaks it: unsequenced
// packets, 2 ms steps) and once over a bare UDP socket batched with recvmmsg/sendmmsg. Prints the
// server's CPU per room per second for each; compare with `arena room-load` against the real
// server. Usage: datagram_floor [rooms=100] [seconds=5]

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPlayersPerRoom = 6;
// In seconds: 6 players at 1 / 0.05 = 20 ticks a second make 120 datagrams a second per room each
// way.
constexpr double kTick = 0.05;
constexpr std::size_t kUpBytes = 120;    // a tick: one delta and two poses, framed
constexpr std::size_t kDownBytes = 480;  // an answer: the echo and five players' relays
constexpr int kStepMicros = 2000;
constexpr int kGeneratorThreads = 6;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs in the forked child and never returns; the parent ends it with SIGKILL.
void EnetServe(ENetHost* host) {
  std::vector<std::uint8_t> answer(kDownBytes, 1);
  for (;;) {
    pollfd fd{host->socket, POLLIN, 0};
    // Sleeps until a datagram arrives, at most 50 ms so ENet's own timers keep running; the pause
    // after it lets more datagrams gather, so one pass handles them together.
    poll(&fd, 1, 50);
    usleep(kStepMicros);
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
      // enet_host_service does the socket work and hands out one event; the inner loop then
      // empties the events already queued without going back to the socket.
      do {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          // A received packet belongs to the receiver, so it is freed here. The answer's bytes are
          // copied into a new packet, which lets one buffer serve every answer.
          enet_packet_destroy(e.packet);
          enet_peer_send(
              e.peer, 1,
              enet_packet_create(answer.data(), answer.size(), ENET_PACKET_FLAG_UNSEQUENCED));
        }
      } while (enet_host_check_events(host, &e) > 0);
    }
    // Without this flush the queued answers could wait through the next poll.
    enet_host_flush(host);
  }
}

void UdpServe(int fd) {
  constexpr int kBatch = 64;
  // Static storage keeps these 64 * 2048 = 128 KiB off the stack.
  static std::uint8_t in[kBatch][2048];
  std::vector<std::uint8_t> answer(kDownBytes, 1);
  mmsghdr msgs[kBatch], out[kBatch];
  iovec inIov[kBatch], outIov[kBatch];
  sockaddr_in from[kBatch];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
    usleep(kStepMicros);
    for (;;) {
      for (int i = 0; i < kBatch; ++i) {
        inIov[i] = {in[i], sizeof in[i]};
        // recvmmsg writes lengths and flags back into the headers, so they are set up afresh
        // before each batch.
        std::memset(&msgs[i], 0, sizeof msgs[i]);
        msgs[i].msg_hdr.msg_iov = &inIov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof from[i];
      }
      int n = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) {
        // All answers point at the same bytes, which sending only reads; just the destination
        // differs, taken from the sender of the matching datagram.
        outIov[i] = {answer.data(), answer.size()};
        std::memset(&out[i], 0, sizeof out[i]);
        out[i].msg_hdr.msg_iov = &outIov[i];
        out[i].msg_hdr.msg_iovlen = 1;
        out[i].msg_hdr.msg_name = &from[i];
        out[i].msg_hdr.msg_namelen = sizeof from[i];
      }
      sendmmsg(fd, out, static_cast<unsigned>(n), 0);
      // A batch that is not full means the queue had run empty, so this saves a call that would
      // most likely find nothing.
      if (n < kBatch) break;
    }
  }
}

// User and system time of the whole process, read from its CPU clock. The process must not have
// been reaped yet; a failed read gives 0.
double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Players on several threads, each sending one datagram a tick at a scattered phase and reading
// whatever comes back; `send(i)` and `drain(i)` speak the carrier.
struct Players {
  int count;
  // The generator threads call these three at the same time, but each player index belongs to one
  // thread, so a player's socket or host needs no lock. `drain` must not block and returns the
  // number of answers it read.
  std::function<int(int)> socketOf;
  std::function<void(int)> send;
  std::function<long(int)> drain;

  // Returns the answers that arrived within the `seconds` after the warmup and stores in `cpu`
  // what the server used in that window. The server must stay alive until this returns.
  long Run(double warmup, double seconds, pid_t server, double& cpu) {
    std::atomic<bool> stop{false};
    std::atomic<long> answers{0};
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int t = 0; t < kGeneratorThreads; ++t) {
      threads.emplace_back([&, t] {
        std::vector<int> mine;
        // Deals the players out in strides: with 6 threads, thread 1 takes players 1, 7, 13 and so
        // on.
        for (int i = t; i < count; i += kGeneratorThreads) mine.push_back(i);
        std::vector<double> next(mine.size());
        std::mt19937 random(static_cast<unsigned>(t));
        // The first sends fall between 0.5 and 0.55 s after the start, spread over one tick so the
        // players do not send in step. Seeding by thread number repeats the same phases in each
        // run.
        for (double& n : next) n = 0.5 + std::uniform_real_distribution<double>(0, kTick)(random);
        std::vector<pollfd> fds(mine.size());
        while (!stop.load()) {
          // Capping the wait at 10 ms makes the thread look at `stop` regularly even when no send
          // is due.
          double now = Since(t0), due = now + 0.01;
          for (std::size_t k = 0; k < mine.size(); ++k) {
            if (now >= next[k]) {
              send(mine[k]);
              // Advances from the planned time, not from `now`, so lateness does not lower the
              // rate: a send planned for 0.52 s but made at 0.53 s is followed by one at 0.57 s.
              next[k] += kTick;
            }
            due = std::min(due, next[k]);
          }
          for (std::size_t k = 0; k < mine.size(); ++k) fds[k] = {socketOf(mine[k]), POLLIN, 0};
          // ppoll's nanoseconds, as room-load's players wait: poll's whole milliseconds round a
          // wait under 1 ms down to 0, and players that spin never let the server's answers
          // wake them, which hides that cost from the server.
          double wait = std::max(0.0, due - Since(t0));
          timespec ts{static_cast<time_t>(wait),
                      static_cast<long>((wait - std::floor(wait)) * 1e9)};
          ppoll(fds.data(), fds.size(), &ts, nullptr);
          for (std::size_t k = 0; k < mine.size(); ++k) {
            if (fds[k].revents & POLLIN) answers += drain(mine[k]);
          }
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
    // Both counters are sampled while traffic is flowing, which keeps connecting, warmup and
    // thread shutdown out of the result.
    double cpu0 = CpuSeconds(server);
    long a0 = answers.load();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    cpu = CpuSeconds(server) - cpu0;
    long got = answers.load() - a0;
    stop = true;
    // The threads hold references to this function's locals, so they must end before it returns.
    for (auto& th : threads) th.join();
    return got;
  }
};

// For example, 2 s of CPU over 5 s with 100 rooms is 2 * 1000 / 5 / 100 = 4 ms per room per
// second.
void Report(const char* what, int rooms, double seconds, long answers, double cpu) {
  std::printf("%-34s %4d rooms: %7.0f answers/s, server CPU %.3f ms per room per second\n", what,
              rooms, static_cast<double>(answers) / seconds, cpu * 1000.0 / seconds / rooms);
}

void MeasureEnet(int rooms, double seconds) {
  const int players = rooms * kPlayersPerRoom;
  // Port 0 lets the system pick a free port; enet_socket_get_address below reads back the real one
  // for the players to connect to.
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(players + 16), 3, 0, 0);
  if (host == nullptr) {
    std::fprintf(stderr, "datagram_floor: cannot listen\n");
    std::exit(1);
  }
  enet_socket_get_address(host->socket, &address);
  // The fork comes before this measurement starts its threads. The child inherits the bound socket
  // and stays in its loop, so the parent can destroy its own copy of the host.
  pid_t server = fork();
  if (server == 0) EnetServe(host);
  enet_host_destroy(host);

  std::vector<ENetHost*> hosts(static_cast<std::size_t>(players));
  std::vector<ENetPeer*> peers(static_cast<std::size_t>(players));
  for (int i = 0; i < players; ++i) {
    // One host per player gives each its own socket and port, as separate clients would have. The
    // connect only starts here; servicing the host completes it.
    hosts[i] = enet_host_create(nullptr, 1, 3, 0, 0);
    peers[i] = enet_host_connect(hosts[i], &address, 3, 0);
  }
  std::vector<std::uint8_t> tick(kUpBytes, 2);
  Players p{players, [&](int i) { return hosts[i]->socket; },
            [&](int i) {
              // ENet refuses a send to a peer that is not connected and leaves the packet with the
              // caller, so no packet is created in that case.
              if (peers[i]->state != ENET_PEER_STATE_CONNECTED) return;
              enet_peer_send(
                  peers[i], 1,
                  enet_packet_create(tick.data(), tick.size(), ENET_PACKET_FLAG_UNSEQUENCED));
              enet_host_flush(hosts[i]);
            },
            [&](int i) {
              long n = 0;
              ENetEvent e;
              // Servicing also carries the handshake, acknowledgements and pings; only received
              // packets count as answers.
              while (enet_host_service(hosts[i], &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                  ++n;
                  enet_packet_destroy(e.packet);
                }
              }
              return n;
            }};
  // Idle players still need servicing to finish their connects.
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < players; ++i) p.drain(i);
    usleep(2000);
  }
  double cpu = 0;
  long answers = p.Run(1.0, seconds, server, cpu);
  Report("ENet, unsequenced, 2 ms steps", rooms, seconds, answers, cpu);
  // The server loop has no exit of its own. It is killed only after Run has read its CPU clock,
  // and waitpid then reaps it.
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  for (ENetHost* h : hosts) enet_host_destroy(h);
}

void MeasureUdp(int rooms, double seconds) {
  const int players = rooms * kPlayersPerRoom;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Asks for 4 MiB to hold bursts that arrive while the server pauses; the system may grant less.
  int buffer = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // Binding to port 0 picks a free port, and getsockname writes it into `address` for the players'
  // connects.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::fprintf(stderr, "datagram_floor: cannot bind\n");
    std::exit(1);
  }
  pid_t server = fork();
  if (server == 0) UdpServe(fd);
  close(fd);

  std::vector<int> sockets(static_cast<std::size_t>(players));
  for (int& s : sockets) {
    s = socket(AF_INET, SOCK_DGRAM, 0);
    // Connecting a UDP socket sends nothing: it fixes the destination for plain send and limits
    // recv to datagrams from the server.
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  std::vector<std::uint8_t> tick(kUpBytes, 2);
  Players p{players, [&](int i) { return sockets[i]; },
            [&](int i) { send(sockets[i], tick.data(), tick.size(), 0); },
            [&](int i) {
              long n = 0;
              std::uint8_t in[2048];
              while (recv(sockets[i], in, sizeof in, MSG_DONTWAIT) > 0) ++n;
              return n;
            }};
  double cpu = 0;
  long answers = p.Run(1.0, seconds, server, cpu);
  Report("UDP, recvmmsg/sendmmsg, 2 ms steps", rooms, seconds, answers, cpu);
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  for (int s : sockets) close(s);
}

}  // namespace

int main(int argc, char** argv) {
  int rooms = argc > 1 ? std::atoi(argv[1]) : 100;
  double seconds = argc > 2 ? std::atof(argv[2]) : 5;
  // 500 rooms need 500 * 6 + 16 = 3016 ENet peers, below the library's limit of 4095. Text that is
  // not a number parses as 0 and is rejected, and the negated comparison also catches NaN.
  if (rooms < 1 || rooms > 500 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: datagram_floor [rooms 1..500] [seconds]\n");
    return 2;
  }
  enet_initialize();
  std::printf("%d players per room, one datagram a tick each way at %.0f Hz\n", kPlayersPerRoom,
              1 / kTick);
  // The carriers run one after the other, so neither server competes with the other's load.
  MeasureEnet(rooms, seconds);
  MeasureUdp(rooms, seconds);
  return 0;
}

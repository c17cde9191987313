// Room server cost per relayed message. Only RoomServer::Step is timed (reading the packets,
// merging the room's state, relaying to the other clients, echoing to the sender, sending one
// packet per client and channel); the clients' own work is not.
//
// The load cases follow one client tick of a match: each client sends one reliable packet with
// one small model delta and one unreliable packet with two transform updates, and the server
// steps once per tick. They run over a stand-in transport that costs next to nothing, so the
// figure is the server core's own; the loopback case shows the same load with the in-process
// network included. To count instructions rather than time, run one case under
//   valgrind --tool=callgrind --toggle-collect='arena::net::(anonymous namespace)::StepServer*'
// and divide the total by the calls callgrind_annotate lists for StepServer times the clients.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/link/LoopbackHub.h"
#include "net/server/RoomServer.h"
#include "net/wire/Protocol.h"

namespace arena::net {
namespace {

constexpr int kClients = 6;
const std::vector<std::uint8_t> kTickProperty = {0x09, 0x00};

// The client id a packet from the server gives in its Joined, or kNoClient.
ClientId JoinedId(Bytes packet) {
  PacketReader reader(packet, Sender::Server);
  MessageType type{};
  Bytes body;
  while (reader.Next(type, body)) {
    Joined j;
    std::string error;
    if (type == MessageType::Joined && DecodeBody(body, j, error)) return j.clientId;
  }
  return kNoClient;
}

struct Room6 {
  Room6() : hub("bench") {
    listener = hub.Listen();
    server = std::make_unique<RoomServer>(*listener, log);
    for (int i = 0; i < kClients; ++i) {
      std::string error;
      ConnectionId id = 0;
      clients.push_back({hub.ConnectClient(now, id, error), id, kNoClient});
    }
    Step();
    for (Client& c : clients) {
      c.transport->Send(c.link, Channel::Reliable, EncodeMessage(Hello{kProtocolVersion, "", "1"}));
    }
    Step();
  }
  struct Client {
    std::unique_ptr<LoopbackTransport> transport;
    ConnectionId link;
    ClientId id;
  };
  void Drain() {
    for (Client& c : clients) {
      c.transport->Step(now);
      TransportEvent e;
      while (c.transport->Poll(e)) {
        if (c.id == kNoClient && e.kind == TransportEvent::Kind::Received) c.id = JoinedId(e.bytes);
      }
    }
  }
  void Step() {
    now += 1.0 / 60;
    server->Step(now);
    Drain();
  }
  // A step with only the server's part timed.
  void TimedStep(benchmark::State& state) {
    now += 1.0 / 60;
    auto start = std::chrono::steady_clock::now();
    server->Step(now);
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    Drain();
  }

  LoopbackHub hub;
  Log log;
  std::unique_ptr<LoopbackTransport> listener;
  std::unique_ptr<RoomServer> server;
  std::vector<Client> clients;
  double now = 0;
};

void BM_RelayReliableDeltas(benchmark::State& state) {
  const int perClient = static_cast<int>(state.range(0));
  Room6 room;
  room.log.SetMaxEntries(1000);
  // Each client owns `perClient` objects with one int model each, and changes all of them
  // every step.
  std::vector<std::uint8_t> spawnBytes = {0x09, 0x00};
  for (auto& c : room.clients) {
    std::vector<std::uint8_t> packet;
    for (int k = 0; k < perClient; ++k) {
      Spawn s;
      s.object.objectId = SpawnedObjectId(c.id, static_cast<std::uint32_t>(k + 1));
      s.object.templateName = "Probe";
      s.object.owner = c.id;
      s.object.models = {{0, spawnBytes}};
      AppendMessage(packet, s);
    }
    c.transport->Send(c.link, Channel::Reliable, packet);
  }
  room.Step();

  std::vector<std::vector<std::uint8_t>> payloads(static_cast<std::size_t>(perClient));
  std::uint32_t update = 1;
  for (auto _ : state) {
    for (auto& c : room.clients) {
      ModelDeltas m;
      m.updateId = update;
      for (int k = 0; k < perClient; ++k) {
        auto& p = payloads[static_cast<std::size_t>(k)];
        p = {0x09, static_cast<std::uint8_t>((update + static_cast<std::uint32_t>(k)) & 0x7F)};
        m.deltas.push_back({SpawnedObjectId(c.id, static_cast<std::uint32_t>(k + 1)), 0, p});
      }
      c.transport->Send(c.link, Channel::Reliable, EncodeMessage(m));
    }
    ++update;
    room.TimedStep(state);
  }
  const double deltas = static_cast<double>(kClients * perClient);
  state.SetItemsProcessed(state.iterations() * kClients * perClient);
  state.counters["per_delta"] = benchmark::Counter(
      deltas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RelayReliableDeltas)->Arg(1)->Arg(8)->Arg(64)->UseManualTime();

void BM_RelayTransforms(benchmark::State& state) {
  Room6 room;
  for (auto& c : room.clients) {
    Spawn s;
    s.object.objectId = SpawnedObjectId(c.id, 1);
    s.object.templateName = "Avatar";
    s.object.owner = c.id;
    c.transport->Send(c.link, Channel::Reliable, EncodeMessage(s));
  }
  room.Step();
  std::uint32_t seq = 1;
  for (auto _ : state) {
    for (auto& c : room.clients) {
      TransformUpdate t{SpawnedObjectId(c.id, 1), 0, seq, Pose{{float(seq), 0, 0}, {}}};
      c.transport->Send(c.link, Channel::Unreliable, EncodeMessage(t));
    }
    ++seq;
    room.TimedStep(state);
  }
  state.SetItemsProcessed(state.iterations() * kClients);
  state.counters["per_pose"] = benchmark::Counter(
      kClients, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RelayTransforms)->UseManualTime();

// ---- one client tick of a match

// Kept out of line so callgrind can count the server's part of a tick alone; setup steps call
// Step directly.
[[gnu::noinline]] void StepServer(RoomServer& server, double now) {
  server.Step(now);
}

Spawn AvatarSpawn(ClientId client) {
  Spawn s;
  s.object.objectId = SpawnedObjectId(client, 1);
  s.object.templateName = "Avatar";
  s.object.owner = client;
  s.object.models = {{0, kTickProperty}};
  s.object.transforms = {{0, kNoClient, 0, Pose{}}, {1, kNoClient, 0, Pose{}}};
  return s;
}

// What one client sends in tick `tick`: a delta of its avatar's int model, and the poses of the
// avatar's two transforms. `property` holds the delta's bytes.
void BuildClientTick(ObjectId avatar, std::uint32_t tick, std::vector<std::uint8_t>& property,
                     std::vector<std::uint8_t>& reliable, std::vector<std::uint8_t>& unreliable) {
  property.assign({0x09, static_cast<std::uint8_t>(tick & 0x7F)});
  ModelDeltas m;
  m.updateId = tick;
  m.deltas.push_back({avatar, 0, property});
  reliable.clear();
  AppendMessage(reliable, m);
  unreliable.clear();
  const float x = static_cast<float>(tick % 1000);
  AppendMessage(unreliable, TransformUpdate{avatar, 0, tick, Pose{{x, 0, 1}, {}}});
  AppendMessage(unreliable,
                TransformUpdate{avatar, 1, tick, Pose{{x, 1.6f, 1}, {0, 0.7f, 0, 0.7f}}});
}

// Stands in for the network: Poll hands out what the bench queued (copied into the event, as a
// socket transport copies a datagram) and Send only counts, unless `capture` keeps the packets.
class FeedTransport final : public Transport {
 public:
  struct Sent {
    ConnectionId connection;
    std::vector<std::uint8_t> bytes;
  };

  void Connect(ConnectionId connection) {
    Slot& s = NextSlot();
    s.kind = TransportEvent::Kind::Connected;
    s.connection = connection;
  }
  // The packet to fill for `connection`; it arrives at the next Step.
  std::vector<std::uint8_t>& Queue(ConnectionId connection, Channel channel) {
    Slot& s = NextSlot();
    s.kind = TransportEvent::Kind::Received;
    s.connection = connection;
    s.channel = channel;
    return s.bytes;
  }

  void Step(double) override {}
  bool Poll(TransportEvent& event) override {
    if (next_ == used_) {
      next_ = used_ = 0;
      return false;
    }
    const Slot& s = slots_[next_++];
    event.kind = s.kind;
    event.connection = s.connection;
    event.channel = s.channel;
    event.bytes.assign(s.bytes.begin(), s.bytes.end());
    return true;
  }
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override {
    ++packets[static_cast<int>(channel)];
    bytes[static_cast<int>(channel)] += packet.size();
    if (capture) captured.push_back({connection, {packet.begin(), packet.end()}});
    return true;
  }
  void Disconnect(ConnectionId, std::string_view) override { ++disconnects; }

  std::uint64_t packets[2] = {0, 0};  // by channel
  std::uint64_t bytes[2] = {0, 0};
  std::uint64_t disconnects = 0;
  bool capture = false;
  std::vector<Sent> captured;

 private:
  struct Slot {
    TransportEvent::Kind kind = TransportEvent::Kind::Received;
    ConnectionId connection = 0;
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> bytes;
  };
  Slot& NextSlot() {
    if (used_ == slots_.size()) slots_.emplace_back();
    return slots_[used_++];
  }
  std::vector<Slot> slots_;  // kept across steps, so queueing reuses their buffers
  std::size_t used_ = 0;
  std::size_t next_ = 0;
};

// `rooms` rooms of six clients on one server, each client with its avatar spawned.
struct ServerLoad {
  struct Player {
    ConnectionId connection = 0;
    ClientId id = kNoClient;
    ObjectId avatar = 0;
    std::vector<std::uint8_t> property;
  };

  explicit ServerLoad(int rooms) : server(feed, log) {
    log.SetMaxEntries(1000);
    // Players are listed seat by seat across the rooms, so one step's packets alternate between
    // rooms as a busy server's arrivals would.
    for (int seat = 0; seat < kClients; ++seat) {
      for (int r = 0; r < rooms; ++r) {
        Player p;
        p.connection = static_cast<ConnectionId>(1 + seat * rooms + r);
        feed.Connect(p.connection);
        feed.Queue(p.connection, Channel::Reliable) =
            EncodeMessage(Hello{kProtocolVersion, "", "room " + std::to_string(r)});
        players.push_back(std::move(p));
      }
    }
    feed.capture = true;
    server.Step(now += 0.05);
    for (const FeedTransport::Sent& sent : feed.captured) {
      ClientId id = JoinedId(sent.bytes);
      for (Player& p : players) {
        if (id != kNoClient && p.connection == sent.connection) p.id = id;
      }
    }
    feed.capture = false;
    feed.captured.clear();
    for (Player& p : players) {
      p.avatar = SpawnedObjectId(p.id, 1);
      feed.Queue(p.connection, Channel::Reliable) = EncodeMessage(AvatarSpawn(p.id));
    }
    server.Step(now += 0.05);
  }

  // Queues every client's packets of the next tick.
  void QueueTick() {
    ++tick;
    for (Player& p : players) {
      std::vector<std::uint8_t>& reliable = feed.Queue(p.connection, Channel::Reliable);
      std::vector<std::uint8_t>& unreliable = feed.Queue(p.connection, Channel::Unreliable);
      BuildClientTick(p.avatar, tick, p.property, reliable, unreliable);
    }
  }

  // Each client must get one packet per channel a tick and stay connected; a faster server
  // that relays less is no faster.
  bool Check(benchmark::State& state, std::uint64_t reliableBefore, std::uint64_t unreliableBefore,
             std::int64_t ticks) {
    const auto expected = static_cast<std::uint64_t>(ticks) * players.size();
    if (feed.packets[0] - reliableBefore != expected ||
        feed.packets[1] - unreliableBefore != expected || feed.disconnects != 0 ||
        server.connectionCount() != players.size()) {
      state.SkipWithError("the server did not relay every tick to every client");
      return false;
    }
    return true;
  }

  FeedTransport feed;
  Log log;
  RoomServer server;
  std::vector<Player> players;
  double now = 0;
  std::uint32_t tick = 0;
};

void BM_ClientTick(benchmark::State& state) {
  ServerLoad load(static_cast<int>(state.range(0)));
  // A few ticks first, so buffers have grown to their working size.
  for (int i = 0; i < 10; ++i) {
    load.QueueTick();
    StepServer(load.server, load.now += 0.05);
  }
  const std::uint64_t reliable = load.feed.packets[0];
  const std::uint64_t unreliable = load.feed.packets[1];
  const std::uint64_t bytesOut = load.feed.bytes[0] + load.feed.bytes[1];
  for (auto _ : state) {
    load.QueueTick();
    load.now += 0.05;
    auto start = std::chrono::steady_clock::now();
    StepServer(load.server, load.now);
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  if (!load.Check(state, reliable, unreliable, state.iterations())) return;
  const double players = static_cast<double>(load.players.size());
  state.counters["per_client_tick"] = benchmark::Counter(
      players, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["out_bytes_per_client_tick"] =
      static_cast<double>(load.feed.bytes[0] + load.feed.bytes[1] - bytesOut) /
      (players * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ClientTick)->ArgName("rooms")->Arg(1)->Arg(100)->UseManualTime();

// The same tick through the in-process network, whose own cost is included.
void BM_ClientTickLoopback(benchmark::State& state) {
  Room6 room;
  for (auto& c : room.clients) {
    c.transport->Send(c.link, Channel::Reliable, EncodeMessage(AvatarSpawn(c.id)));
  }
  room.Step();
  std::vector<std::uint8_t> property, reliable, unreliable;
  std::uint32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    for (auto& c : room.clients) {
      BuildClientTick(SpawnedObjectId(c.id, 1), tick, property, reliable, unreliable);
      c.transport->Send(c.link, Channel::Reliable, reliable);
      c.transport->Send(c.link, Channel::Unreliable, unreliable);
    }
    room.TimedStep(state);
  }
  state.counters["per_client_tick"] = benchmark::Counter(
      kClients, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClientTickLoopback)->UseManualTime();

}  // namespace
}  // namespace arena::net

BENCHMARK_MAIN();

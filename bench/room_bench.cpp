// Room server cost per relayed reliable delta: six clients in one room over the in-process
// loopback, each sending one packet of model deltas per step. Only RoomServer::Step is timed
// (reading the packets, merging the room's state, relaying to five clients, echoing to the
// sender, sending one packet per client); the clients' own work is not.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/LoopbackHub.h"
#include "net/Protocol.h"
#include "net/RoomServer.h"

namespace arena::net {
namespace {

constexpr int kClients = 6;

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
        if (c.id != kNoClient || e.kind != TransportEvent::Kind::Received) continue;
        PacketReader reader(e.bytes, Sender::Server);
        MessageType type{};
        Bytes body;
        while (reader.Next(type, body)) {
          Joined j;
          std::string error;
          if (type == MessageType::Joined && DecodeBody(body, j, error)) c.id = j.clientId;
        }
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

}  // namespace
}  // namespace arena::net

BENCHMARK_MAIN();

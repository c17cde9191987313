#pragma once
// Test support: a room client that speaks the protocol by hand over the loopback, so tests can
// send what no room client would. Included by tests only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/link/LoopbackHub.h"
#include "net/wire/Protocol.h"

namespace arena::net::testing {

// A spawn of a "Probe" in `creator`'s id range, with `model` as its model 0.
inline Spawn ProbeSpawn(ClientId creator, std::uint32_t serial, ClientId owner, Bytes model,
                        std::uint8_t flags = 0) {
  Spawn s;
  s.object.objectId = SpawnedObjectId(creator, serial);
  s.object.templateName = "Probe";
  s.object.owner = owner;
  s.object.flags = flags;
  s.object.models = {{0, model}};
  return s;
}

struct RawClient {
  using Packet = std::vector<std::uint8_t>;

  RawClient(LoopbackHub& hub, double now, std::string address = "loopback") {
    std::string error;
    transport = hub.ConnectClient(now, link, error, std::move(address));
  }
  template <class M>
  void Send(const M& m, Channel channel = Channel::Reliable) {
    transport->Send(link, channel, EncodeMessage(m));
  }
  void SendBytes(const Packet& p) { transport->Send(link, Channel::Reliable, p); }
  void Step(double now) {
    transport->Step(now);
    TransportEvent e;
    while (transport->Poll(e)) {
      if (e.kind == TransportEvent::Kind::Received) {
        packets.push_back({e.channel, std::move(e.bytes)});
      } else if (e.kind == TransportEvent::Kind::Disconnected) {
        closed = true;
        closeReason = e.reason;
      }
    }
  }
  // Every message of type M received so far, decoded; spans point into `packets`.
  template <class M>
  std::vector<M> All() const {
    std::vector<M> out;
    for (const auto& [channel, bytes] : packets) {
      PacketReader reader(bytes, Sender::Server);
      MessageType t{};
      Bytes body;
      while (reader.Next(t, body)) {
        if (t != M::kType) continue;
        M m;
        std::string error;
        EXPECT_TRUE(DecodeBody(body, m, error)) << error;
        out.push_back(std::move(m));
      }
    }
    return out;
  }
  std::size_t PacketsOn(Channel channel) const {
    std::size_t n = 0;
    for (const auto& p : packets) n += p.first == channel ? 1 : 0;
    return n;
  }

  std::unique_ptr<LoopbackTransport> transport;
  ConnectionId link = 0;
  std::vector<std::pair<Channel, Packet>> packets;
  bool closed = false;
  std::string closeReason;
};

}  // namespace arena::net::testing

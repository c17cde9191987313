#pragma once
// What loopback endpoints share: the links between them and the packets in flight on each, with
// the time each one arrives. Internal to LoopbackHub and LoopbackTransport.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/link/LinkConditions.h"
#include "net/link/Transport.h"

namespace arena::net::loopback {

enum class PacketKind : std::uint8_t { Open, Accept, Data, Close };

struct InFlight {
  double due = 0;
  std::uint64_t seq = 0;
  PacketKind kind = PacketKind::Data;
  Channel channel = Channel::Reliable;
  std::vector<std::uint8_t> bytes;
  std::string reason;  // Close
};

// Packets going one way on one link.
struct Direction {
  std::vector<InFlight> inFlight;
  double lastReliableDue = 0;  // reliable packets never overtake each other
  bool closed = false;         // the sending side closed; nothing more is sent
};

struct Link {
  Direction toServer;
  Direction toClient;
  LinkConditions clientConditions;  // for what the client sends
  std::string clientAddress;        // what the server is told the client's address is
};

struct State {
  explicit State(std::uint64_t seed) : random(seed) {}

  // Schedules a packet sent at `now` under `conditions`.
  void Send(Direction& d, const LinkConditions& conditions, double now, PacketKind kind,
            Channel channel, std::vector<std::uint8_t> bytes, std::string reason = {});
  // Moves the packets due by `now` out of `d`, in arrival order.
  std::vector<InFlight> TakeDue(Direction& d, double now);
  bool Chance(double p);

  std::mt19937_64 random;
  std::uint64_t nextSeq = 0;
  ConnectionId nextLink = 1;
  std::map<ConnectionId, Link> links;
  bool listening = false;
  LinkConditions serverConditions;  // for what the server sends
  LinkConditions defaultClientConditions;
  std::uint64_t packetsSent = 0;
  std::uint64_t packetsLost = 0;
};

}  // namespace arena::net::loopback

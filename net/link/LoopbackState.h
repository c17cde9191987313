#pragma once
// What loopback endpoints share: the simulated network their datagrams cross (the server is one
// endpoint on it, each client another) and the links between them. Internal to LoopbackHub and
// LoopbackTransport.

#include <cstdint>
#include <map>
#include <string>

#include "net/link/LinkConditions.h"
#include "net/link/NetworkSimulator.h"
#include "net/link/Transport.h"

namespace arena::net::loopback {

// How a datagram on the simulated network is marked: a link frame (untagged, as the carrier
// sends it), or the carrier's own handshake, acceptance and goodbye (whose bytes are the reason).
enum class PacketKind : std::uint8_t { Data, Open, Accept, Close };

struct Link {
  NetworkSimulator::Endpoint client = 0;
  bool toServerClosed = false;  // the client closed; it sends nothing more
  bool toClientClosed = false;  // the server closed this link
  std::string clientAddress;    // what the server is told the client's address is
};

struct State {
  explicit State(std::uint64_t seed) : network(seed), server(network.AddEndpoint()) {}

  NetworkSimulator network;
  NetworkSimulator::Endpoint server;
  ConnectionId nextLink = 1;
  std::map<ConnectionId, Link> links;
  bool listening = false;
  LinkConditions defaultClientConditions;
};

}  // namespace arena::net::loopback

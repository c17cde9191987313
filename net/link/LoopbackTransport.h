#pragma once
// One end of the in-process loopback: the server's listening end, or a client's connection.
// Made by LoopbackHub. Each connection runs a FrameLink, as the UDP transport does, over the
// simulator's carrier (NetworkSimulator), whose datagrams take the sender's LinkConditions, so
// acknowledgements and resends are what keeps the reliable channel reliable here too. Send puts its
// packet in a frame at once; acknowledgements and resends go out as each end steps. All timing
// comes from the `now` each end passes to Step, never from a clock.

#include <map>
#include <memory>
#include <vector>

#include "net/link/FrameLink.h"
#include "net/link/LinkConditions.h"
#include "net/link/NetworkSimulator.h"
#include "net/link/Transport.h"

namespace arena::net {

namespace loopback {
struct State;
struct Link;
}  // namespace loopback

class LoopbackTransport final : public Transport {
 public:
  enum class Role { Server, Client };
  LoopbackTransport(std::shared_ptr<loopback::State> state, Role role, ConnectionId clientLink,
                    double now);
  ~LoopbackTransport() override;

  void Step(double now) override;
  bool Poll(TransportEvent& event) override;
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override;
  void Disconnect(ConnectionId connection, std::string_view reason) override;
  void Flush() override;

  // Conditions for what this end sends from now on. For a client, its own link; for the server,
  // every link.
  void SetConditions(const LinkConditions& conditions);

 private:
  // A connection's frame link and the carrier its frames leave by.
  struct Connection {
    SimulatedCarrier carrier;
    FrameLink link;
  };
  void StepLink(ConnectionId id, double now);
  Connection& ConnectionOf(ConnectionId id, loopback::Link& link);
  NetworkSimulator::Endpoint Self(const loopback::Link& link) const;
  NetworkSimulator::Endpoint Peer(const loopback::Link& link) const;
  bool& SendingClosed(loopback::Link& link) const;
  bool& ReceivingClosed(loopback::Link& link) const;

  std::shared_ptr<loopback::State> state_;
  Role role_;
  ConnectionId clientLink_;  // the client's link; unused by the server end
  double now_;
  EventQueue events_;
  // The last step's datagrams for a link; their buffers go back to the network on the next.
  std::vector<NetworkSimulator::Datagram> arrivals_;
  std::vector<ConnectionId> stepIds_;  // the server's links, gathered for one step
  std::map<ConnectionId, Connection> connections_;
  FrameBatch batch_;
};

}  // namespace arena::net

/*
 * Creates the loopback transports of one in-process network, all of them sharing a single state.
 * Listen claims the one server role, and ConnectClient, which refuses to run before that, numbers
 * a link, gives the client an endpoint and sends Open to the server. Connect is the same reached
 * by address.
 */
#include "net/link/LoopbackHub.h"

#include "net/link/LoopbackState.h"

namespace arena::net {

LoopbackHub::LoopbackHub(std::string name, std::uint64_t seed)
    : name_(std::move(name)), state_(std::make_shared<loopback::State>(seed)) {}

// Transports share ownership of the state, so those still alive keep their network after the hub
// is gone.
LoopbackHub::~LoopbackHub() = default;

std::unique_ptr<LoopbackTransport> LoopbackHub::Listen(double now) {
  if (state_->listening) return nullptr;
  state_->listening = true;
  return std::make_unique<LoopbackTransport>(state_, LoopbackTransport::Role::Server, 0, now);
}

void LoopbackHub::SetClientConditions(const LinkConditions& conditions) {
  state_->defaultClientConditions = conditions;
}

std::unique_ptr<Transport> LoopbackHub::Connect(std::string_view address, double now,
                                                ConnectionId& connection, std::string& error) {
  if (address != this->address()) {
    error = "no in-process network at \"" + std::string(address) + "\" (this one is " +
            this->address() + ")";
    return nullptr;
  }
  return ConnectClient(now, connection, error);
}

std::unique_ptr<LoopbackTransport> LoopbackHub::ConnectClient(double now, ConnectionId& connection,
                                                              std::string& error,
                                                              std::string clientAddress) {
  if (!state_->listening) {
    error = "no room server listens on " + address();
    return nullptr;
  }
  // Ids count up from 1 and are not reused, so the 0 that Listen passes for the server never names
  // a link.
  connection = state_->nextLink++;
  loopback::Link& link = state_->links[connection];
  link.client = state_->network.AddEndpoint(state_->defaultClientConditions);
  link.clientAddress = std::move(clientAddress);
  // The caller has its id at once, but its Connected event waits for the server to step and answer
  // with Accept.
  state_->network.SendInOrder(link.client, state_->server, now, {},
                              static_cast<std::uint8_t>(loopback::PacketKind::Open));
  return std::make_unique<LoopbackTransport>(state_, LoopbackTransport::Role::Client, connection,
                                             now);
}

std::uint64_t LoopbackHub::packetsSent() const {
  return state_->network.datagramsSent();
}
std::uint64_t LoopbackHub::packetsLost() const {
  return state_->network.datagramsLost();
}

}  // namespace arena::net

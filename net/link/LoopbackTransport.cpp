/*
 * Runs either end of loopback links over the shared simulated network, with a frame link per
 * connection for ordering and acknowledgement. Step takes in what has arrived, turns it into
 * events for Poll, then flushes the frames that are due. Send and Disconnect put their frames on
 * the network at once, stamped with the time of the last Step. A link's entry is shared by both
 * ends, so what one end marks there the other sees immediately, before any datagram arrives.
 */
#include "net/link/LoopbackTransport.h"

#include <string>
#include <vector>

#include "net/link/LoopbackState.h"

namespace arena::net {

using loopback::Link;
using loopback::PacketKind;

namespace {

std::uint8_t Tag(PacketKind kind) {
  return static_cast<std::uint8_t>(kind);
}

// Only a view: the text must outlive every use of the span.
std::span<const std::uint8_t> TextBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

LoopbackTransport::LoopbackTransport(std::shared_ptr<loopback::State> state, Role role,
                                     ConnectionId clientLink, double now)
    : state_(std::move(state)), role_(role), clientLink_(clientLink), now_(now) {}

// Closing only puts a Close on the network; the shared link stays until the other end has stepped
// and taken it. Clearing `listening` lets the hub accept a new server.
LoopbackTransport::~LoopbackTransport() {
  if (role_ == Role::Client) {
    Disconnect(clientLink_, "connection closed");
    return;
  }
  state_->listening = false;
  std::vector<ConnectionId> ids;
  for (auto& [id, link] : state_->links) ids.push_back(id);
  for (ConnectionId id : ids) Disconnect(id, "server closed");
}

// A link is recorded as client and server, not as near and far. This and the three helpers below
// translate by role, so the rest of the code serves both ends.
NetworkSimulator::Endpoint LoopbackTransport::Self(const Link& link) const {
  return role_ == Role::Server ? state_->server : link.client;
}

NetworkSimulator::Endpoint LoopbackTransport::Peer(const Link& link) const {
  return role_ == Role::Server ? link.client : state_->server;
}

bool& LoopbackTransport::SendingClosed(Link& link) const {
  return role_ == Role::Server ? link.toClientClosed : link.toServerClosed;
}

bool& LoopbackTransport::ReceivingClosed(Link& link) const {
  return role_ == Role::Server ? link.toServerClosed : link.toClientClosed;
}

// The server has one endpoint for all its clients, so its conditions apply to every link it sends
// on; a client changes only its own sending.
void LoopbackTransport::SetConditions(const LinkConditions& conditions) {
  if (role_ == Role::Server) {
    state_->network.SetConditions(state_->server, conditions);
    return;
  }
  auto it = state_->links.find(clientLink_);
  if (it != state_->links.end()) state_->network.SetConditions(it->second.client, conditions);
}

void LoopbackTransport::Step(double now) {
  // Set before anything else, because Flush and later calls to Send and Disconnect all use it as
  // their sending time.
  now_ = now;
  if (role_ == Role::Client) {
    StepLink(clientLink_, now);
  } else {
    // Stepping a link may end it, so the ids are gathered first.
    stepIds_.clear();
    for (auto& [id, link] : state_->links) stepIds_.push_back(id);
    for (ConnectionId id : stepIds_) StepLink(id, now);
  }
  // Flushed after the arrivals are read, so whatever they make due goes out in this same step.
  Flush();
}

LoopbackTransport::Connection& LoopbackTransport::ConnectionOf(ConnectionId id, Link& link) {
  // Found first: a frame link is large, and making one to throw away on every packet shows.
  if (auto it = connections_.find(id); it != connections_.end()) return it->second;
  return connections_
      .try_emplace(
          id, Connection{SimulatedCarrier(state_->network, Self(link), Peer(link)), FrameLink()})
      .first->second;
}

void LoopbackTransport::Flush() {
  for (auto& [id, c] : connections_) {
    if (c.link.hasUnsent() || c.link.Due(now_)) SendFrames(c.link, c.carrier, now_, batch_);
  }
}

void LoopbackTransport::StepLink(ConnectionId id, double now) {
  auto it = state_->links.find(id);
  if (it == state_->links.end()) return;
  Link& link = it->second;
  state_->network.TakeDue(Peer(link), Self(link), now, arrivals_);
  for (NetworkSimulator::Datagram& d : arrivals_) {
    TransportEvent e;
    e.connection = id;
    switch (static_cast<PacketKind>(d.tag)) {
      case PacketKind::Open:
        e.kind = TransportEvent::Kind::Connected;
        e.address = link.clientAddress;
        // The server accepts as soon as it reads Open, whether or not its own Connected event has
        // been polled.
        state_->network.SendInOrder(state_->server, link.client, now, {}, Tag(PacketKind::Accept));
        break;
      case PacketKind::Accept:
        e.kind = TransportEvent::Kind::Connected;
        break;
      case PacketKind::Data: {
        std::string error;
        // Receive queues the packets it completes itself, hence the `continue` below, which skips
        // pushing `e`.
        if (ConnectionOf(id, link).link.Receive(now, d.bytes, id, events_, error) !=
            FrameLink::Received::Ok) {
          // The far end broke the frame format: the link is closed, as over UDP.
          Disconnect(id, "bad frame: " + error);
          // Disconnect tells only the far end, so the event for this end is made here.
          e.kind = TransportEvent::Kind::Disconnected;
          e.reason = "bad frame: " + error;
          break;
        }
        continue;
      }
      case PacketKind::Close:
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason.assign(d.bytes.begin(), d.bytes.end());
        break;
    }
    events_.push_back(std::move(e));
  }
  // A link is gone once both ends have closed and nothing is left in flight.
  if (link.toServerClosed && link.toClientClosed &&
      state_->network.Quiet(link.client, state_->server) &&
      state_->network.Quiet(state_->server, link.client)) {
    state_->network.RemoveEndpoint(link.client);
    state_->links.erase(it);
    connections_.erase(id);
  }
}

bool LoopbackTransport::Poll(TransportEvent& event) {
  return events_.Pop(event);
}

bool LoopbackTransport::Send(ConnectionId connection, Channel channel,
                             std::span<const std::uint8_t> packet) {
  if (role_ == Role::Client && connection != clientLink_) return false;
  auto it = state_->links.find(connection);
  if (it == state_->links.end()) return false;
  Link& link = it->second;
  // Fails as soon as either end has closed, even if this end has not yet polled its Disconnected
  // event. A true result means the packet was handed to the frame link, not that it arrived.
  if (SendingClosed(link) || ReceivingClosed(link)) return false;
  Connection& c = ConnectionOf(connection, link);
  if (channel == Channel::Reliable) {
    c.link.SendReliable(packet);
  } else {
    c.link.SendUnreliable(packet);
  }
  // Out at once, one frame per packet, as the loopback always delivered.
  SendFrames(c.link, c.carrier, now_, batch_);
  return true;
}

void LoopbackTransport::Disconnect(ConnectionId connection, std::string_view reason) {
  if (role_ == Role::Client && connection != clientLink_) return;
  auto it = state_->links.find(connection);
  if (it == state_->links.end()) return;
  Link& link = it->second;
  // Closing a second time does nothing, and no local event is queued for the caller.
  if (SendingClosed(link)) return;
  // What was sent before goes out first, everything unacknowledged once more.
  auto c = connections_.find(connection);
  if (c != connections_.end()) {
    // The final frames need the connection's link and carrier, so they go before the erase, and
    // before the Close that ends the link.
    SendFinalFrames(c->second.link, c->second.carrier, now_, batch_);
    connections_.erase(c);
  }
  state_->network.SendInOrder(Self(link), Peer(link), now_, TextBytes(std::string(reason)),
                              Tag(PacketKind::Close));
  SendingClosed(link) = true;
  // Whatever the other side still sends is not read by anyone.
  state_->network.Drop(Peer(link), Self(link));
  // Marking both directions also makes the other end's Disconnect return early. Otherwise its Drop
  // would discard the Close still travelling towards it, and its reason with it.
  ReceivingClosed(link) = true;
}

}  // namespace arena::net

#include "net/link/LoopbackTransport.h"

#include <vector>

#include "net/link/LoopbackState.h"

namespace arena::net {

using loopback::Direction;
using loopback::Link;
using loopback::PacketKind;

LoopbackTransport::LoopbackTransport(std::shared_ptr<loopback::State> state, Role role,
                                     ConnectionId clientLink, double now)
    : state_(std::move(state)), role_(role), clientLink_(clientLink), now_(now) {}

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

void LoopbackTransport::SetConditions(const LinkConditions& conditions) {
  if (role_ == Role::Server) {
    state_->serverConditions = conditions;
    return;
  }
  auto it = state_->links.find(clientLink_);
  if (it != state_->links.end()) it->second.clientConditions = conditions;
}

void LoopbackTransport::Step(double now) {
  now_ = now;
  if (role_ == Role::Client) {
    StepLink(clientLink_, now);
  } else {
    std::vector<ConnectionId> ids;
    for (auto& [id, link] : state_->links) ids.push_back(id);
    for (ConnectionId id : ids) StepLink(id, now);
  }
  Flush();
}

FrameLink& LoopbackTransport::LinkOf(ConnectionId id) {
  return links_.try_emplace(id).first->second;
}

void LoopbackTransport::SendFrames(ConnectionId id) {
  auto it = state_->links.find(id);
  if (it == state_->links.end()) return;
  Link& link = it->second;
  Direction& out = role_ == Role::Server ? link.toClient : link.toServer;
  const LinkConditions& c =
      role_ == Role::Server ? state_->serverConditions : link.clientConditions;
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    auto frame = batch_[i];
    state_->Send(out, c, now_, PacketKind::Data, Channel::Unreliable,
                 std::vector<std::uint8_t>(frame.begin(), frame.end()));
  }
  batch_.clear();
}

void LoopbackTransport::Flush() {
  for (auto& [id, link] : links_) {
    if (!link.hasUnsent() && !link.Due(now_)) continue;
    batch_.clear();
    link.Build(now_, batch_);
    SendFrames(id);
  }
}

void LoopbackTransport::StepLink(ConnectionId id, double now) {
  auto it = state_->links.find(id);
  if (it == state_->links.end()) return;
  Link& link = it->second;
  Direction& in = role_ == Role::Server ? link.toServer : link.toClient;
  for (loopback::InFlight& p : state_->TakeDue(in, now)) {
    TransportEvent e;
    e.connection = id;
    switch (p.kind) {
      case PacketKind::Open:
        e.kind = TransportEvent::Kind::Connected;
        e.address = link.clientAddress;
        state_->Send(link.toClient, state_->serverConditions, now, PacketKind::Accept,
                     Channel::Reliable, {});
        break;
      case PacketKind::Accept:
        e.kind = TransportEvent::Kind::Connected;
        break;
      case PacketKind::Data: {
        std::string error;
        if (LinkOf(id).Receive(now, p.bytes, id, events_, error) != FrameLink::Received::Ok) {
          // The far end broke the frame format: the link is closed, as over UDP.
          Disconnect(id, "bad frame: " + error);
          e.kind = TransportEvent::Kind::Disconnected;
          e.reason = "bad frame: " + error;
          break;
        }
        continue;
      }
      case PacketKind::Close:
        e.kind = TransportEvent::Kind::Disconnected;
        e.reason = std::move(p.reason);
        break;
    }
    events_.push_back(std::move(e));
  }
  // A link is gone once both ends have closed and nothing is left in flight.
  if (link.toServer.closed && link.toClient.closed && link.toServer.inFlight.empty() &&
      link.toClient.inFlight.empty()) {
    state_->links.erase(it);
    links_.erase(id);
  }
}

bool LoopbackTransport::Poll(TransportEvent& event) {
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

bool LoopbackTransport::Send(ConnectionId connection, Channel channel,
                             std::span<const std::uint8_t> packet) {
  if (role_ == Role::Client && connection != clientLink_) return false;
  auto it = state_->links.find(connection);
  if (it == state_->links.end()) return false;
  Link& link = it->second;
  Direction& out = role_ == Role::Server ? link.toClient : link.toServer;
  Direction& in = role_ == Role::Server ? link.toServer : link.toClient;
  if (out.closed || in.closed) return false;
  FrameLink& frames = LinkOf(connection);
  if (channel == Channel::Reliable) {
    frames.SendReliable(packet);
  } else {
    frames.SendUnreliable(packet);
  }
  // Out at once, one frame per packet, as the loopback always delivered.
  batch_.clear();
  frames.Build(now_, batch_);
  SendFrames(connection);
  return true;
}

void LoopbackTransport::Disconnect(ConnectionId connection, std::string_view reason) {
  if (role_ == Role::Client && connection != clientLink_) return;
  auto it = state_->links.find(connection);
  if (it == state_->links.end()) return;
  Link& link = it->second;
  Direction& out = role_ == Role::Server ? link.toClient : link.toServer;
  Direction& in = role_ == Role::Server ? link.toServer : link.toClient;
  if (out.closed) return;
  // What was sent before goes out first, everything unacknowledged once more.
  auto frames = links_.find(connection);
  if (frames != links_.end()) {
    batch_.clear();
    frames->second.BuildFinal(now_, batch_);
    SendFrames(connection);
    links_.erase(frames);
  }
  const LinkConditions& c =
      role_ == Role::Server ? state_->serverConditions : link.clientConditions;
  state_->Send(out, c, now_, PacketKind::Close, Channel::Reliable, {}, std::string(reason));
  out.closed = true;
  // Whatever the other side still sends is not read by anyone.
  in.inFlight.clear();
  in.closed = true;
}

}  // namespace arena::net

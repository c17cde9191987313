/*
 * Gives each datagram its due time and a sequence number when it is sent, then keeps it on the
 * path for that sender and receiver until TakeDue is called with a late enough time. One random
 * generator serves all endpoints, so a run repeats only if the calls come in the same order with
 * the same conditions. Byte buffers circulate: TakeDue collects those of the previous batch and
 * Fill hands them to new datagrams.
 */
#include "net/link/NetworkSimulator.h"

#include <algorithm>

namespace arena::net {

NetworkSimulator::Endpoint NetworkSimulator::AddEndpoint(const LinkConditions& conditions) {
  Endpoint e = nextEndpoint_++;
  nodes_[e].conditions = conditions;
  return e;
}

void NetworkSimulator::RemoveEndpoint(Endpoint endpoint) {
  nodes_.erase(endpoint);
  // Paths are keyed by sender first, so those leading to the endpoint are scattered through the
  // map and the whole of it is searched.
  std::erase_if(paths_, [endpoint](const auto& entry) {
    return entry.first.first == endpoint || entry.first.second == endpoint;
  });
}

// Datagrams already in flight keep the due time they were given. An unknown endpoint is ignored.
void NetworkSimulator::SetConditions(Endpoint endpoint, const LinkConditions& conditions) {
  auto it = nodes_.find(endpoint);
  if (it != nodes_.end()) it->second.conditions = conditions;
}

std::uint64_t NetworkSimulator::datagramsSentBy(Endpoint endpoint) const {
  auto it = nodes_.find(endpoint);
  return it != nodes_.end() ? it->second.sent : 0;
}

NetworkSimulator::Node* NetworkSimulator::Counted(Endpoint from) {
  auto it = nodes_.find(from);
  if (it == nodes_.end()) return nullptr;
  // Counted before loss is drawn, so the totals of sent datagrams include the lost ones.
  ++sent_;
  ++it->second.sent;
  return &it->second;
}

bool NetworkSimulator::Chance(double p) {
  // Draws nothing when the condition is off, so such a condition does not shift the random numbers
  // the others get.
  if (p <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p;
}

void NetworkSimulator::Send(Endpoint from, Endpoint to, double now,
                            std::span<const std::uint8_t> bytes, std::uint8_t tag) {
  Node* node = Counted(from);
  if (node == nullptr) return;
  const LinkConditions& c = node->conditions;
  if (Chance(c.loss)) {
    ++lost_;
    return;
  }
  // Drawn anew for each copy, so a duplicate and its original usually arrive apart. With latency
  // 0.02 and jitter 0.03 a copy takes 0.02 to 0.05, plus reorderDelay if it is held back.
  auto delay = [&] {
    double t = c.latency;
    if (c.jitter > 0) t += std::uniform_real_distribution<double>(0.0, c.jitter)(random_);
    if (Chance(c.reordering)) t += c.reorderDelay;
    return t;
  };
  Path& path = PathOf(from, to);
  auto add = [&](double due) {
    Datagram& d = path.inFlight.emplace_back();
    d.due = due;
    d.seq = nextSeq_++;
    d.tag = tag;
    Fill(d, bytes);
  };
  if (Chance(c.duplication)) add(now + delay());
  add(now + delay());
}

void NetworkSimulator::SendInOrder(Endpoint from, Endpoint to, double now,
                                   std::span<const std::uint8_t> bytes, std::uint8_t tag) {
  Node* node = Counted(from);
  if (node == nullptr) return;
  Path& path = PathOf(from, to);
  Datagram d;
  // Only latency applies here, then the due time is raised to the latest one ahead of it. Sent at
  // 1 with latency 0.02 behind a datagram due at 1.05, it is also due at 1.05, and its higher seq
  // places it second.
  d.due = std::max(now + node->conditions.latency, path.lastInOrderDue);
  for (const Datagram& q : path.inFlight) d.due = std::max(d.due, q.due);
  path.lastInOrderDue = d.due;
  d.seq = nextSeq_++;
  d.tag = tag;
  Fill(d, bytes);
  path.inFlight.push_back(std::move(d));
}

void NetworkSimulator::Fill(Datagram& d, std::span<const std::uint8_t> bytes) {
  if (!spare_.empty()) {
    d.bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  // Assigning into a reused buffer keeps its capacity, so it allocates only when the bytes do not
  // fit.
  d.bytes.assign(bytes.begin(), bytes.end());
}

std::vector<NetworkSimulator::Datagram> NetworkSimulator::TakeDue(Endpoint from, Endpoint to,
                                                                  double now) {
  std::vector<Datagram> due;
  TakeDue(from, to, now, due);
  return due;
}

void NetworkSimulator::TakeDue(Endpoint from, Endpoint to, double now, std::vector<Datagram>& due) {
  // Done before the path is looked up, so the caller's old datagrams are gone even when nothing
  // new has arrived. Buffers beyond the spare limit are freed by the clear.
  for (Datagram& d : due) {
    if (spare_.size() == kMaxSpareBuffers) break;
    if (d.bytes.capacity() > 0) spare_.push_back(std::move(d.bytes));
  }
  due.clear();
  auto it = paths_.find({from, to});
  if (it == paths_.end()) return;
  std::vector<Datagram>& flying = it->second.inFlight;
  auto waiting = [now](const Datagram& d) { return d.due > now; };
  if (std::none_of(flying.begin(), flying.end(), waiting)) {
    // Everything has arrived, as always without latency: no partition, and both lists keep
    // their room.
    due.swap(flying);
  } else {
    // Those still waiting move to the front and stay; the rest are moved out. With due times 3, 1,
    // 4 at time 2, the path keeps 3 and 4 and hands over 1.
    auto split = std::stable_partition(flying.begin(), flying.end(), waiting);
    due.assign(std::make_move_iterator(split), std::make_move_iterator(flying.end()));
    flying.erase(split, flying.end());
  }
  // The path is in order of sending, which jitter makes differ from order of arrival. Equal due
  // times need seq to decide, as std::sort does not keep the order of equals.
  std::sort(due.begin(), due.end(), [](const Datagram& a, const Datagram& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
}

void NetworkSimulator::Drop(Endpoint from, Endpoint to) {
  auto it = paths_.find({from, to});
  if (it != paths_.end()) it->second.inFlight.clear();
}

bool NetworkSimulator::Quiet(Endpoint from, Endpoint to) const {
  auto it = paths_.find({from, to});
  return it == paths_.end() || it->second.inFlight.empty();
}

}  // namespace arena::net

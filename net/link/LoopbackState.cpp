/*
 * Keeps the packets in flight in one direction, each with a due time and a sequence number. Send
 * settles a packet's fate on entry, from one shared random source, and TakeDue later removes what
 * has come due, in order of arrival. The sequence number decides between equal due times.
 */
#include "net/link/LoopbackState.h"

#include <algorithm>

namespace arena::net::loopback {

bool State::Chance(double p) {
  // A chance of zero draws nothing, so a condition left off does not shift the random sequence.
  if (p <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p;
}

void State::Send(Direction& d, const LinkConditions& c, double now, PacketKind kind,
                 Channel channel, std::vector<std::uint8_t> bytes, std::string reason) {
  ++packetsSent;
  InFlight p;
  p.kind = kind;
  p.channel = channel;
  p.reason = std::move(reason);
  // Opening, accepting and closing stand for the carrier's own handshake: they arrive, in order,
  // and a close never overtakes the datagrams sent before it.
  if (kind != PacketKind::Data) {
    p.due = std::max(now + c.latency, d.lastReliableDue);
    // Equal times are enough, since the higher seq sorts later: a close sent at 1.0 with latency
    // 0.02 behind a datagram due at 1.06 becomes due at 1.06 and follows it.
    for (const InFlight& q : d.inFlight) p.due = std::max(p.due, q.due);
    d.lastReliableDue = p.due;
    p.seq = nextSeq++;
    p.bytes = std::move(bytes);
    d.inFlight.push_back(std::move(p));
    return;
  }
  // Datagrams of either channel (link frames) take the conditions.
  if (Chance(c.loss)) {
    ++packetsLost;
    return;
  }
  auto delay = [&] {
    double t = c.latency;
    if (c.jitter > 0) t += std::uniform_real_distribution<double>(0.0, c.jitter)(random);
    if (Chance(c.reordering)) t += c.reorderDelay;
    return t;
  };
  // The copy draws its own delay, so either may arrive first. It must be made before the bytes are
  // moved away below.
  if (Chance(c.duplication)) {
    InFlight copy = p;
    copy.bytes = bytes;
    copy.due = now + delay();
    copy.seq = nextSeq++;
    d.inFlight.push_back(std::move(copy));
  }
  p.due = now + delay();
  p.seq = nextSeq++;
  p.bytes = std::move(bytes);
  d.inFlight.push_back(std::move(p));
}

std::vector<InFlight> State::TakeDue(Direction& d, double now) {
  std::vector<InFlight> due;
  // Waiting packets go to the front, leaving the due ones, due == now included, as a tail to cut
  // off.
  auto split = std::stable_partition(d.inFlight.begin(), d.inFlight.end(),
                                     [now](const InFlight& p) { return p.due > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(d.inFlight.end()));
  d.inFlight.erase(split, d.inFlight.end());
  std::sort(due.begin(), due.end(), [](const InFlight& a, const InFlight& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  return due;
}

}  // namespace arena::net::loopback

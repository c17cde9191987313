#pragma once
// An in-process network of datagrams between endpoints, each with the conditions its own
// datagrams meet (latency, jitter, loss, duplication, reordering). Seeded, so a run repeats, and
// without a clock: a datagram is due at the time it was sent plus its delay, and whoever reads
// takes what is due by the time it gives. Every caller must pass times of one clock.
//
// The loopback transport carries its connections on it, and the frame link's tests run two links
// over it, so both exercise the acknowledgements and resends the UDP transport relies on.

#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "net/link/DatagramCarrier.h"
#include "net/link/LinkConditions.h"

namespace arena::net {

class NetworkSimulator {
 public:
  using Endpoint = std::uint32_t;

  struct Datagram {
    double due = 0;
    std::uint64_t seq = 0;
    std::uint8_t tag = 0;  // the sender's own marking, handed back as given
    std::vector<std::uint8_t> bytes;
  };

  explicit NetworkSimulator(std::uint64_t seed = 1) : random_(seed) {}

  Endpoint AddEndpoint(const LinkConditions& conditions = {});
  // Forgets the endpoint and everything in flight to or from it.
  void RemoveEndpoint(Endpoint endpoint);
  // Conditions for what `endpoint` sends from now on.
  void SetConditions(Endpoint endpoint, const LinkConditions& conditions);

  // A datagram from `from` to `to` sent at `now`: lost, delayed, doubled or held back as
  // `from`'s conditions draw.
  void Send(Endpoint from, Endpoint to, double now, std::span<const std::uint8_t> bytes,
            std::uint8_t tag = 0);
  // Never lost, and arrives after everything from `from` to `to` still in flight: stands for a
  // carrier's own handshake and goodbye, which its datagrams never overtake.
  void SendInOrder(Endpoint from, Endpoint to, double now, std::span<const std::uint8_t> bytes,
                   std::uint8_t tag);
  // Moves what has reached `to` from `from` by `now` out of the network, in arrival order.
  std::vector<Datagram> TakeDue(Endpoint from, Endpoint to, double now);
  // The same into `due`, whose earlier datagrams are done with: their buffers carry later sends,
  // so a caller that keeps one `due` stops allocating once the traffic has peaked.
  void TakeDue(Endpoint from, Endpoint to, double now, std::vector<Datagram>& due);
  // Forgets what is in flight from `from` to `to`.
  void Drop(Endpoint from, Endpoint to);
  bool Quiet(Endpoint from, Endpoint to) const;

  // Totals since the network was made: datagrams sent (each Send and SendInOrder once), and of
  // them lost; datagrams one endpoint sent.
  std::uint64_t datagramsSent() const { return sent_; }
  std::uint64_t datagramsLost() const { return lost_; }
  std::uint64_t datagramsSentBy(Endpoint endpoint) const;

 private:
  struct Path {
    std::vector<Datagram> inFlight;
    double lastInOrderDue = 0;
  };
  struct Node {
    LinkConditions conditions;
    std::uint64_t sent = 0;
  };

  // The sender's node, with the datagram counted; null for an unknown sender (nothing is sent).
  Node* Counted(Endpoint from);
  bool Chance(double p);
  Path& PathOf(Endpoint from, Endpoint to) { return paths_[{from, to}]; }
  // A datagram's bytes in a buffer taken back from an earlier one where there is one.
  void Fill(Datagram& d, std::span<const std::uint8_t> bytes);

  std::mt19937_64 random_;
  std::uint64_t nextSeq_ = 0;
  Endpoint nextEndpoint_ = 1;
  std::map<Endpoint, Node> nodes_;
  std::map<std::pair<Endpoint, Endpoint>, Path> paths_;
  // Buffers of taken datagrams, kept for the next sends; a handful covers a room's burst.
  static constexpr std::size_t kMaxSpareBuffers = 64;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::uint64_t sent_ = 0;
  std::uint64_t lost_ = 0;
};

// One end's carrier over the simulator: its frames go from `from` to `to`.
class SimulatedCarrier final : public DatagramCarrier {
 public:
  SimulatedCarrier(NetworkSimulator& network, NetworkSimulator::Endpoint from,
                   NetworkSimulator::Endpoint to)
      : network_(&network), from_(from), to_(to) {}

  // A last frame meets the same conditions: the simulator has no reliable way of its own.
  void SendDatagram(double now, std::span<const std::uint8_t> frame, bool) override {
    network_->Send(from_, to_, now, frame);
  }

 private:
  NetworkSimulator* network_;
  NetworkSimulator::Endpoint from_;
  NetworkSimulator::Endpoint to_;
};

}  // namespace arena::net

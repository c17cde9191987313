#pragma once
// When a server's outer loop runs its next step. A step costs something of its own besides the
// datagrams it handles (a pass over the rooms and connections, the socket calls), so under load
// the datagrams arriving within one step interval wait to share a step; while few come, each is
// handled as it arrives, since holding it would only add to its round trip. The rate is measured
// on the time the loop passes in, so a test drives it with any clock.

#include <cstdint>

namespace arena::net {

struct StepPacerOptions {
  // Shortest time between two steps while the server is under load, in seconds.
  double interval = 0.002;
  // Under load: when the datagrams of one interval, at the recent rate, would be at least this
  // many.
  double batchDatagrams = 8;
  // How long a stretch the rate is measured over, in seconds.
  double rateWindow = 0.1;
};

class StepPacer {
 public:
  explicit StepPacer(StepPacerOptions options = {}) : options_(options) {}

  // A step ran at `now`; `received` is the count of datagrams the transport has taken in since
  // it was made.
  void Stepped(double now, std::uint64_t received);
  // Once a datagram waits at `now`: how many seconds to leave it before the next step (0: step
  // at once).
  double HoldFor(double now) const;
  // Datagrams a second over the last whole window.
  double rate() const { return rate_; }
  bool underLoad() const { return rate_ * options_.interval >= options_.batchDatagrams; }

 private:
  StepPacerOptions options_;
  double lastStep_ = 0;
  double windowStart_ = 0;
  std::uint64_t windowFirst_ = 0;  // `received` when the window started
  bool started_ = false;
  double rate_ = 0;
};

}  // namespace arena::net

/*
 * Measures the datagram rate over successive windows and turns it into a wait before the next
 * step.
 */
#include "net/server/StepPacer.h"

#include <algorithm>

namespace arena::net {

void StepPacer::Stepped(double now, std::uint64_t received) {
  lastStep_ = now;
  if (!started_) {
    started_ = true;
    windowStart_ = now;
    windowFirst_ = received;
    return;
  }
  const double elapsed = now - windowStart_;
  if (elapsed < options_.rateWindow) return;
  rate_ = static_cast<double>(received - windowFirst_) / elapsed;
  windowStart_ = now;
  windowFirst_ = received;
}

double StepPacer::HoldFor(double now) const {
  if (!underLoad()) return 0;
  // With interval 0.002, a step at 1.0 leaves 0.0015 at 1.0005 and 0 from 1.002.
  return std::max(0.0, lastStep_ + options_.interval - now);
}

}  // namespace arena::net

#include "net/client/PingTracker.h"

namespace arena::net {

std::uint32_t PingTracker::Send(double now) {
  std::uint32_t nonce = nextNonce_++;
  outstanding_[nonce % outstanding_.size()] = {nonce, now, true};
  lastSent_ = now;
  return nonce;
}

void PingTracker::Receive(std::uint32_t nonce, double now) {
  Outstanding& o = outstanding_[nonce % outstanding_.size()];
  if (!o.open || o.nonce != nonce || now < o.sentAt) return;
  o.open = false;
  float sample = static_cast<float>((now - o.sentAt) * 1000.0);
  // A quarter of each new sample: steady enough for a lag display, quick enough to see spikes.
  rttMs_ = measured_ ? rttMs_ + (sample - rttMs_) * 0.25f : sample;
  measured_ = true;
}

}  // namespace arena::net

#pragma once
// Round-trip time from ping/pong pairs, smoothed. Times are seconds of the caller's clock.

#include <array>
#include <cstdint>

namespace arena::net {

class PingTracker {
 public:
  static constexpr double kInterval = 1.0;  // seconds between pings

  bool Due(double now) const { return now - lastSent_ >= kInterval; }
  // Records a ping sent at `now` and returns its nonce.
  std::uint32_t Send(double now);
  // A pong; unknown or stale nonces are ignored.
  void Receive(std::uint32_t nonce, double now);
  // Milliseconds; 0 before the first round trip.
  float rttMs() const { return rttMs_; }
  bool measured() const { return measured_; }
  void Reset() { *this = PingTracker(); }

 private:
  struct Outstanding {
    std::uint32_t nonce = 0;
    double sentAt = 0;
    bool open = false;
  };
  std::array<Outstanding, 8> outstanding_{};
  std::uint32_t nextNonce_ = 1;
  double lastSent_ = -1e9;
  float rttMs_ = 0;
  bool measured_ = false;
};

}  // namespace arena::net

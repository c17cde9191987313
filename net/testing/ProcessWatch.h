#pragma once
// What another process (a room server under load) has used, read from its CPU clock and from
// /proc; for the load command and the scenarios that watch a server.

#include <time.h>

#include <fstream>
#include <optional>
#include <string>

namespace arena::net::testing {

// CPU seconds and resident memory of the process `pid`; nothing without a pid.
class ProcessWatch {
 public:
  explicit ProcessWatch(int pid) : pid_(pid) {
    if (pid > 0 && clock_getcpuclockid(pid, &clock_) == 0) valid_ = true;
  }
  std::optional<double> CpuSeconds() const {
    timespec ts{};
    if (!valid_ || clock_gettime(clock_, &ts) != 0) return std::nullopt;
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }
  std::optional<double> RssMegabytes() const {
    if (pid_ <= 0) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmRSS:") {
        double kb = 0;
        status >> kb;
        return kb / 1024.0;
      }
      status.ignore(4096, '\n');
    }
    return std::nullopt;
  }

 private:
  int pid_;
  clockid_t clock_{};
  bool valid_ = false;
};

}  // namespace arena::net::testing

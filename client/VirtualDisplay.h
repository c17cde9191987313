#pragma once
// A virtual X display (an Xvfb child process) for running the client where there is no screen:
// tests, benchmarks and `arena play --headless`. Drawing goes through Mesa's software renderer.

#include <memory>
#include <string>

namespace arena {

class VirtualDisplay {
 public:
  // Starts Xvfb on a free display number and points this process's DISPLAY at it. Null with
  // `error` set when Xvfb cannot be started.
  static std::unique_ptr<VirtualDisplay> Start(int width, int height, std::string& error);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"

 private:
  VirtualDisplay() = default;
  int pid_ = -1;
  std::string name_;
};

}  // namespace arena

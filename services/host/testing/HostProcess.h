#pragma once
// A real `arena services` child process for tests: started on 127.0.0.1 with --port 0, its bound
// port read from its first line, killed by its pid (SIGKILL) and reaped when this goes away.

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/testing/ChildProcess.h"

namespace arena::services {

class HostProcess {
 public:
  // The `arena` program: $ARENA_BIN, else $ARENA_BIN_DIR/apps/arena; empty when neither is set.
  static std::string ArenaPath() { return arena::testing::ArenaBin(); }

  // Runs `arena services --host 127.0.0.1 --port 0 <extra...>` and waits for its listening
  // line. False (with `error` holding its stderr) when it does not come up.
  bool Start(const std::vector<std::string>& extra, std::string& error) {
    std::string arena = ArenaPath();
    if (arena.empty()) {
      error = "neither ARENA_BIN nor ARENA_BIN_DIR is set";
      return false;
    }
    std::vector<std::string> args = {arena, "services", "--host", "127.0.0.1", "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    port_ = 0;
    if (!child_.Start(args)) {
      error = "cannot start " + arena;
      return false;
    }
    // The first line names the bound address: "services listening on http://127.0.0.1:PORT ...".
    std::string line = child_.ReadLine(20);
    const std::string marker = "http://127.0.0.1:";
    std::size_t at = line.find(marker);
    if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + marker.size());
    if (port_ <= 0) {
      Kill(SIGKILL);
      Wait();
      error = "arena services did not come up: " + child_.err();
      return false;
    }
    return true;
  }
  void Kill(int signal) { child_.Signal(signal); }
  // Reaps it; its exit status, or 128 + the signal that ended it, or -1 when it did not end.
  int Wait(double seconds = 10) { return child_.Wait(seconds); }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  pid_t pid() const { return child_.pid(); }

 private:
  arena::testing::Child child_;
  int port_ = 0;
};

}  // namespace arena::services

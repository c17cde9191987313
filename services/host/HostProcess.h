#pragma once
// A real `arena services` child process for tests: started on 127.0.0.1 with --port 0, its bound
// port read from its first line, killed by its pid (SIGKILL) and reaped when this goes away.

#include <sys/types.h>

#include <string>
#include <vector>

namespace arena::services {

class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // The `arena` program: $ARENA_BIN, else $ARENA_BIN_DIR/apps/arena; empty when neither is set.
  static std::string ArenaPath();

  // Runs `arena services --host 127.0.0.1 --port 0 <extra...>` and waits for its listening
  // line. False (with `error` holding its stderr) when it does not come up.
  bool Start(const std::vector<std::string>& extra, std::string& error);
  void Kill(int signal);
  // Reaps it; its exit status, or 128 + the signal that ended it, or -1 when it did not end.
  int Wait(double seconds = 10);

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  int out_ = -1;
  std::string errPath_;
};

// Runs `arena <args...>` to the end; its exit status, with its stdout in `out`.
int RunArena(const std::vector<std::string>& args, std::string& out);

}  // namespace arena::services

#pragma once
// A child process for tests (a real `arena room-server`, `arena services`, ...), started from
// argv with its stdout on a pipe and its stderr in a file; killed by its pid and reaped when this
// goes away.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace arena::testing {

// The `arena` program this suite was built with: $ARENA_BIN, else $ARENA_BIN_DIR/apps/arena;
// empty when neither is set.
inline std::string ArenaBin() {
  if (const char* bin = std::getenv("ARENA_BIN"); bin != nullptr && *bin != '\0') return bin;
  if (const char* dir = std::getenv("ARENA_BIN_DIR"); dir != nullptr && *dir != '\0')
    return std::string(dir) + "/apps/arena";
  return {};
}

using ChildClock = std::chrono::steady_clock;

// A child process started from argv; killed (by its pid) and reaped when this goes away.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
  }

  // Its stdout comes back through a pipe, its stderr goes to a file read by err().
  bool Start(const std::vector<std::string>& args) {
    if (pid_ > 0) return false;
    if (out_ >= 0) close(out_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
    out_ = -1;
    buffer_.clear();
    char path[] = "/tmp/arena-child-XXXXXX";
    int errFd = mkstemp(path);
    if (errFd < 0) return false;
    errPath_ = path;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    close(errFd);
    out_ = pipeFds[0];
    if (rc != 0) pid_ = 0;
    return rc == 0;
  }

  // The next line of its stdout, waiting up to `seconds`; empty at the end or on time-out.
  std::string ReadLine(double seconds = 10) {
    auto limit = ChildClock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - ChildClock::now());
      if (left.count() <= 0) return {};
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // All of its stdout up to the end (it has closed its side or ended).
  std::string ReadAll() {
    std::string all = std::move(buffer_);
    buffer_.clear();
    char chunk[4096];
    ssize_t n;
    while (out_ >= 0 && (n = read(out_, chunk, sizeof chunk)) > 0)
      all.append(chunk, static_cast<std::size_t>(n));
    return all;
  }

  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  // Reaps it, waiting up to `seconds`; its exit status, or -1 if it has not ended.
  int Wait(double seconds = 10) {
    auto limit = ChildClock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (ChildClock::now() > limit) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  std::string err() const {
    std::ifstream f(errPath_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string errPath_;
  std::string buffer_;
};

// Runs `arena <args...>` to the end; its exit status (or -1 when it cannot start), with its
// stdout in `out`.
inline int RunArena(const std::vector<std::string>& args, std::string& out) {
  std::vector<std::string> argv = {ArenaBin()};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child;
  out.clear();
  if (!child.Start(argv)) return -1;
  out = child.ReadAll();
  // Its stdout has ended, so it is ending: wait for as long as that takes.
  int status = -1;
  do {
    status = child.Wait();
  } while (status == -1 && child.pid() > 0);
  return status;
}

}  // namespace arena::testing

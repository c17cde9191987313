/*
 * Runs the arena program as a child process and reads its output through a pipe. Start launches
 * the services command, waits for the line with its port and keeps the pid; Kill signals that pid,
 * Wait reaps the child and clears it, and the destructor ends and reaps a child still held.
 * RunArena is the one-shot form, which collects the whole output and then waits. Both launch
 * through Spawn.
 */
#include "services/host/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace arena::services {

namespace {

using Clock = std::chrono::steady_clock;

// Spawns argv with stdout into a pipe and stderr into `errFd`; the child's pid, or 0.
pid_t Spawn(const std::vector<std::string>& args, int& outFd, int errFd) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that read sees end of file once the child has exited;
  // otherwise RunArena's loop would not end.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return 0;
  }
  outFd = fds[0];
  return pid;
}

}  // namespace

std::string HostProcess::ArenaPath() {
  if (const char* bin = std::getenv("ARENA_BIN"); bin != nullptr && *bin != '\0') return bin;
  if (const char* dir = std::getenv("ARENA_BIN_DIR"); dir != nullptr && *dir != '\0')
    return std::string(dir) + "/apps/arena";
  return {};
}

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (!errPath_.empty()) unlink(errPath_.c_str());
}

bool HostProcess::Start(const std::vector<std::string>& extra, std::string& error) {
  std::string arena = ArenaPath();
  if (arena.empty()) {
    error = "neither ARENA_BIN nor ARENA_BIN_DIR is set";
    return false;
  }
  if (errPath_.empty()) {
    char path[] = "/tmp/arena-services-err-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    errPath_ = path;
  }
  int errFd = open(errPath_.c_str(), O_WRONLY | O_TRUNC);
  std::vector<std::string> args = {arena, "services", "--host", "127.0.0.1", "--port", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  if (out_ >= 0) close(out_);
  out_ = -1;
  pid_ = Spawn(args, out_, errFd);
  if (errFd >= 0) close(errFd);
  if (pid_ == 0) {
    error = "cannot start " + arena;
    return false;
  }
  // The first line names the bound address: "services listening on http://127.0.0.1:PORT ...".
  std::string line;
  auto limit = Clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && Clock::now() < limit) {
    pollfd p{out_, POLLIN, 0};
    // Polling in steps of 100 ms lets the loop notice the 20 second limit while the child is
    // silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    // One byte at a time, so nothing after the first newline is taken from the pipe. End of file
    // means the child closed its output early.
    if (read(out_, &c, 1) != 1) break;
    line.push_back(c);
  }
  const std::string marker = "http://127.0.0.1:";
  std::size_t at = line.find(marker);
  if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + marker.size());
  if (port_ <= 0) {
    // The child is ended and reaped before its stderr file is read, so the text is complete.
    Kill(SIGKILL);
    Wait();
    std::ifstream err(errPath_);
    std::stringstream text;
    text << err.rdbuf();
    error = "arena services did not come up: " + text.str();
    return false;
  }
  return true;
}

void HostProcess::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int HostProcess::Wait(double seconds) {
  auto limit = Clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Clearing the pid keeps Kill and the destructor from signalling a number the system may
      // have given to another process.
      pid_ = 0;
      // SIGKILL is signal 9, so a killed child gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() > limit) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

int RunArena(const std::vector<std::string>& args, std::string& out) {
  std::vector<std::string> argv = {HostProcess::ArenaPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  int fd = -1;
  pid_t pid = Spawn(argv, fd, -1);
  if (pid == 0) return -1;
  out.clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  int status = 0;
  // The output is drained first: a child blocked on a full pipe would not exit, and waiting on it
  // would hang.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace arena::services

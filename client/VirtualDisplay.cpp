/*
 * Launches Xvfb as a child process, learns its display number through a pipe and exports it as
 * DISPLAY. Start forks, waits for the number and returns an object that owns the child, which the
 * destructor then terminates and reaps. Start has to run before anything in this process connects
 * to X, since DISPLAY is read at that moment.
 */
#include "client/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace arena {

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(int width, int height, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot make a pipe for Xvfb";
    return nullptr;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "cannot start Xvfb";
    return nullptr;
  }
  if (pid == 0) {
    close(fds[0]);
    // Xvfb's chatter about fonts and keymaps is of no use to a test log.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                                     screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  // The parent's write end must go, or read would never see end of file if the child exits without
  // writing.
  close(fds[1]);
  auto display = std::unique_ptr<VirtualDisplay>(new VirtualDisplay());
  display->pid_ = pid;
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  // The 20 second limit applies to each wait for a byte, not to the whole start.
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // Returning null destroys display, and because pid_ is already set, that also stops and reaps
  // the child.
  if (number.empty()) {
    error = "Xvfb did not start (is the xvfb package installed?)";
    return nullptr;
  }
  display->name_ = ":" + number;
  setenv("DISPLAY", display->name_.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return display;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

}  // namespace arena

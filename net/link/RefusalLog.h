#pragma once
// Refusal lines of the room server and its transport, rate-limited per client or address: a
// hostile client that sends a thousand refused messages costs a few lines, not a thousand. Each key
// may log `burst` lines in a window of `window` seconds of server time; the rest are counted, and
// one line says how many were held back once the window is over.

#include <cstddef>
#include <map>
#include <string>

namespace arena {
class Log;
}

namespace arena::net {

class RefusalLog {
 public:
  explicit RefusalLog(Log& log, std::size_t burst = 5, double window = 10);

  // Server time, for the windows; the server sets it at the start of each step.
  void SetNow(double now) { now_ = now; }
  // Logs `line` (built only when it will be logged) at info level unless `key` is over its burst.
  template <class MakeLine>
  void Info(const std::string& key, MakeLine&& makeLine) {
    if (Admit(key)) Write(false, makeLine());
  }
  // The same at error level.
  template <class MakeLine>
  void Error(const std::string& key, MakeLine&& makeLine) {
    if (Admit(key)) Write(true, makeLine());
  }
  // Says what was held back for keys whose window is over, and forgets them.
  void Sweep();
  // Keys being counted, for tests of the log's own memory.
  std::size_t keys() const { return keys_.size(); }

 private:
  struct Window {
    double start = 0;
    std::size_t logged = 0;
    std::size_t held = 0;
  };
  bool Admit(const std::string& key);
  void Write(bool error, const std::string& line);
  void Summarise(const std::string& key, const Window& w);

  Log& log_;
  std::size_t burst_;
  double window_;
  double now_ = 0;
  std::map<std::string, Window> keys_;
};

}  // namespace arena::net

#pragma once
// Per-engine log. Entries are kept so tests can read them; programs echo them to stderr.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

enum class LogLevel { Debug, Info, Error, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  void Info(std::string_view message) { Write(LogLevel::Info, message); }
  void Error(std::string_view message) { Write(LogLevel::Error, message); }
  void Exception(std::string_view message) { Write(LogLevel::Exception, message); }
  void Write(LogLevel level, std::string_view message);

  const std::vector<LogEntry>& entries() const { return entries_; }
  // Number of entries at `level`; for tests and the match summary.
  std::size_t Count(LogLevel level) const;
  // True when some entry at `level` contains `needle`.
  bool Contains(LogLevel level, std::string_view needle) const;
  void Clear() { entries_.clear(); }

  // Entries at or above this level are echoed to stderr, prefixed with the log's name.
  void EchoToStderr(LogLevel minimum, std::string prefix = {});
  // Caps the entries kept in memory (oldest dropped); 0 keeps everything.
  void SetMaxEntries(std::size_t max) { maxEntries_ = max; }

 private:
  std::vector<LogEntry> entries_;
  bool echo_ = false;
  LogLevel echoLevel_ = LogLevel::Info;
  std::string prefix_;
  std::size_t maxEntries_ = 100000;
};

}  // namespace arena

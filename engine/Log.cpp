/*
 * Writes a message to stderr if echoing is on and its level is high enough, then stores it for
 * Count and Contains to scan.
 */
#include "engine/Log.h"

#include <cstdio>

namespace arena {

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Error:
      return "error";
    case LogLevel::Exception:
      return "exception";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  // Relies on LogLevel being declared from least to most severe: a minimum of Error passes Error
  // and Exception.
  if (echo_ && level >= echoLevel_) {
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(stderr, "%s[%s] %.*s\n", prefix_.c_str(), LogLevelName(level),
                 static_cast<int>(message.size()), message.data());
  }
  if (maxEntries_ != 0 && entries_.size() >= maxEntries_) {
    // Dropping half at once keeps the costly front erase rare: at the default cap of 100000, 50000
    // entries go and the next 50000 writes erase nothing.
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(entries_.size() / 2));
  }
  entries_.push_back({level, std::string(message)});
}

std::size_t Log::Count(LogLevel level) const {
  std::size_t n = 0;
  for (const auto& e : entries_) n += e.level == level ? 1 : 0;
  return n;
}

bool Log::Contains(LogLevel level, std::string_view needle) const {
  for (const auto& e : entries_) {
    if (e.level == level && e.message.find(needle) != std::string::npos) return true;
  }
  return false;
}

void Log::EchoToStderr(LogLevel minimum, std::string prefix) {
  echo_ = true;
  echoLevel_ = minimum;
  prefix_ = std::move(prefix);
}

}  // namespace arena

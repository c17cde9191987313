#pragma once
// Range checks for command-line numbers with messages a person can act on ("--rooms: must be
// more than 0, not -1"). CLI11's own number checks print the limits of a double instead.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string>

namespace arena {

namespace checks_detail {
inline CLI::Validator Bound(bool allowZero) {
  return CLI::Validator(
      [allowZero](std::string& text) -> std::string {
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end == nullptr || *end != '\0') return "'" + text + "' is not a number";
        if (value < 0 || (!allowZero && value == 0)) {
          return std::string(allowZero ? "must be 0 or more" : "must be more than 0") + ", not " +
                 text;
        }
        return {};
      },
      allowZero ? "0 or more" : "more than 0");
}
}  // namespace checks_detail

// Counts, rates and durations that must be more than zero.
inline CLI::Validator Positive() {
  return checks_detail::Bound(false);
}
// Those where 0 means something (none, never, pick for me).
inline CLI::Validator NotNegative() {
  return checks_detail::Bound(true);
}

}  // namespace arena

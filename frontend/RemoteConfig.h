#pragma once
// The remote configuration record: four 32-bit integers, each 0 when absent.

#include <cstdint>
#include <optional>
#include <string_view>

namespace arena {

struct RemoteConfig {
  std::int32_t GameDelayJoin = 0;  // latest version number
  std::int32_t saf = 0;            // coins per unit of the other currency
  std::int32_t ck = 0;             // non-zero: the room board shows every room as free
  std::int32_t zg = 0;             // non-zero: show the optional notice

  // Null when the text is not a JSON object or a member is not a 32-bit integer.
  static std::optional<RemoteConfig> Parse(std::string_view json);
};

}  // namespace arena

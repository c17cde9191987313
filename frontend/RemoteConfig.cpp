/*
 * Parses the configuration text and rejects it as a whole if one known member is not an integer in
 * range; other members are ignored.
 */
#include "frontend/RemoteConfig.h"

#include <nlohmann/json.hpp>

namespace arena {

std::optional<RemoteConfig> RemoteConfig::Parse(std::string_view json) {
  // The false argument turns exceptions off: malformed text gives a discarded value.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  RemoteConfig c;
  for (auto [key, field] : {std::pair{"GameDelayJoin", &c.GameDelayJoin}, std::pair{"saf", &c.saf},
                            std::pair{"ck", &c.ck}, std::pair{"zg", &c.zg}}) {
    auto it = doc.find(key);
    if (it == doc.end()) continue;
    if (!it->is_number_integer()) return std::nullopt;
    auto v = it->get<std::int64_t>();
    // Values above INT64_MAX turn negative in v: 18446744073709551615 would become -1 and pass the
    // range check below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT32_MAX) return std::nullopt;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    *field = static_cast<std::int32_t>(v);
  }
  return c;
}

}  // namespace arena

#pragma once
// Integers read from text a player typed or a record carried.

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace arena {

// A decimal integer with optional surrounding spaces and an optional sign, within 32 bits;
// nothing for any other text.
inline std::optional<int> ParseTextInt(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace arena

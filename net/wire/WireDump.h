#pragma once
// Human-readable views of property streams, for `arena wire` and for test failure messages.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace arena::net {

// Lowercase hex, one space between bytes: "09 01".
std::string ToHex(std::span<const std::uint8_t> bytes);

// Two hex digits per byte, either case; whitespace anywhere is ignored. On bad input returns
// false with `error` saying what and where.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& out, std::string& error);

// True when `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::span<const std::uint8_t> bytes);

// Appends one line per property to `out`: id, wire kind and the payload in every reading that
// makes sense (varint as unsigned and signed 32-bit; fixed32 as float and hex; length-delimited as
// hex and, when valid UTF-8, as quoted text). Stops at the first malformed byte and returns false
// with the reader's error; the lines before it stay in `out`.
bool DumpPropertyStream(std::span<const std::uint8_t> bytes, std::string& out, std::string& error);

}  // namespace arena::net

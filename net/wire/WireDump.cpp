/*
 * Turns wire bytes into readable text and hex text back into bytes. DumpPropertyStream lets a
 * ReadStream walk the properties, picks the payload read by wire kind and builds a line from the
 * small formatters here; a length-delimited payload goes through ToHex and, once IsValidUtf8
 * accepts it, through QuotedText too. Parsing and dumping report failure as a false result with
 * the reason in `error`.
 */
#include "net/wire/WireDump.h"

#include <bit>
#include <charconv>
#include <cstdio>

#include "net/wire/PropertyStream.h"

namespace arena::net {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Without a precision, to_chars gives the shortest text that reads back as the same float, so bits
// 0x3fc00000 print as 1.5. It writes no terminator, hence the end taken from result.ptr.
std::string FloatText(float value) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::string Hex32(std::uint32_t bits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", bits);
  return buf;
}

// Quoted, with quotes, backslashes and control characters escaped so the line stays one line.
std::string QuotedText(std::span<const std::uint8_t> utf8) {
  std::string out = "\"";
  for (std::uint8_t b : utf8) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      // Bytes from 0x80 up pass through unchanged, which keeps multi-byte characters whole.
      out += static_cast<char>(b);
    }
  }
  return out + "\"";
}

}  // namespace

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

bool ParseHex(std::string_view text, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  // The first digit of a pair, or -1 while none is waiting. Whitespace leaves it alone, so "0 9"
  // still gives 0x09.
  int high = -1;
  std::size_t highAt = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsSpace(c)) continue;
    int digit = HexDigit(c);
    if (digit < 0) {
      error = "bad hex character '" + std::string(1, c) + "' at position " + std::to_string(i);
      return false;
    }
    if (high < 0) {
      high = digit;
      highAt = i;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  if (high >= 0) {
    error = "odd number of hex digits: the digit at position " + std::to_string(highAt) +
            " has no partner";
    return false;
  }
  return true;
}

bool IsValidUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t b = bytes[i];
    int extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    // The count left includes the lead byte, so a lone C3 (1 left, 1 extra) is cut short.
    if (bytes.size() - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      std::uint8_t c = bytes[i + static_cast<std::size_t>(k)];
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    // Smallest code point that needs this many extra bytes: C0 AF decodes to 0x2F, below 0x80, and
    // is rejected as overlong.
    static constexpr std::uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

bool DumpPropertyStream(std::span<const std::uint8_t> bytes, std::string& out, std::string& error) {
  ReadStream in(bytes);
  std::uint32_t id = 0;
  while (in.ReadNextPropertyID(id)) {
    std::string line = "property " + std::to_string(id) + " ";
    switch (in.kind()) {
      case WireKind::Varint: {
        std::uint32_t v = in.ReadVarint();
        line += "varint: unsigned " + std::to_string(v) + ", signed " +
                std::to_string(static_cast<std::int32_t>(v));
        break;
      }
      case WireKind::Fixed32: {
        std::uint32_t bits = in.ReadFixed32();
        line += "fixed32: float " + FloatText(std::bit_cast<float>(bits)) + ", hex " + Hex32(bits);
        break;
      }
      case WireKind::LengthDelimited: {
        auto payload = in.ReadBytes();
        line += "length-delimited: " + std::to_string(payload.size()) + " bytes";
        if (!payload.empty()) line += " " + ToHex(payload);
        if (IsValidUtf8(payload)) line += ", text " + QuotedText(payload);
        break;
      }
    }
    // A payload read can fail after the line was begun, so this check comes before the append and
    // no half-read property reaches `out`.
    if (in.failed()) break;
    out += line + "\n";
  }
  // The loop also ends when reading an id fails; failed() tells that from a normal end of input.
  if (in.failed()) {
    error = in.error();
    return false;
  }
  return true;
}

}  // namespace arena::net

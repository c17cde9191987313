#pragma once
// The bottom of every byte format the room service speaks: varints (7 bits a byte, lowest group
// first, the top bit set while more bytes follow) and fixed-width little-endian words, written
// by a few free functions and read through one bounds-checked cursor. Property streams, room
// messages and link frames are all built from these; each names its own faults.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace arena::net {

using Bytes = std::span<const std::uint8_t>;

// Bytes a varint of `v` takes: 1 to 5 for 32 bits, up to 10 for 64.
constexpr std::size_t VarintSize(std::uint64_t v) {
  return 1 + (static_cast<std::size_t>(std::bit_width(v | 1)) - 1) / 7;
}

// Writes `v` at `p`, which has VarintSize(v) bytes; returns the byte after it.
inline std::uint8_t* PutVarint(std::uint8_t* p, std::uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}

inline void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t bytes[10];
  out.insert(out.end(), bytes, PutVarint(bytes, v));
}

// On a little-endian machine the word is its own wire form and goes in one store; byte stores
// are not merged by the compiler where they might alias what is written next.
inline void PutLE32(std::uint8_t* p, std::uint32_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &bits, 4);
  } else {
    p[0] = static_cast<std::uint8_t>(bits);
    p[1] = static_cast<std::uint8_t>(bits >> 8);
    p[2] = static_cast<std::uint8_t>(bits >> 16);
    p[3] = static_cast<std::uint8_t>(bits >> 24);
  }
}

inline void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t bits) {
  std::uint8_t bytes[4];
  PutLE32(bytes, bits);
  out.insert(out.end(), bytes, bytes + 4);
}

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t bits;
    std::memcpy(&bits, p, 4);
    return bits;
  }
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Why a read stopped. A read that fails consumes nothing.
enum class CursorFault : std::uint8_t { None, Truncated, Overlong };

// Reads forward through bytes that must outlive it (Take hands out spans into them).
class ByteCursor {
 public:
  explicit ByteCursor(Bytes data, std::size_t position = 0) : data_(data), pos_(position) {}

  // A varint of at most `bits` bits (32 or 64): at most 5 or 10 bytes, the last of which may
  // carry only the bits still missing. Four bytes hold 28 bits and nine 63, so the common short
  // varint needs no range check.
  CursorFault Varint(std::uint64_t& v, int bits = 64) {
    const std::size_t maxBytes = bits == 32 ? 5 : 10;
    const std::uint8_t lastLimit = bits == 32 ? 0x0F : 0x01;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < maxBytes; ++i) {
      if (pos_ + i >= data_.size()) return CursorFault::Truncated;
      const std::uint8_t b = data_[pos_ + i];
      if (i + 1 == maxBytes && b > lastLimit) return CursorFault::Overlong;
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) {
        pos_ += i + 1;
        v = value;
        return CursorFault::None;
      }
    }
    return CursorFault::Overlong;  // not reached: the last byte ends the varint or fails above
  }
  CursorFault Varint32(std::uint32_t& v) {
    std::uint64_t wide = 0;
    CursorFault fault = Varint(wide, 32);
    if (fault == CursorFault::None) v = static_cast<std::uint32_t>(wide);
    return fault;
  }
  bool U8(std::uint8_t& v) {
    if (pos_ >= data_.size()) return false;
    v = data_[pos_++];
    return true;
  }
  bool LE32(std::uint32_t& v) {
    if (remaining() < 4) return false;
    v = LoadLE32(data_.data() + pos_);
    pos_ += 4;
    return true;
  }
  // The next `n` bytes, when there are that many.
  bool Take(std::size_t n, Bytes& out) {
    if (remaining() < n) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  const std::uint8_t* here() const { return data_.data() + pos_; }

 private:
  Bytes data_;
  std::size_t pos_;
};

}  // namespace arena::net

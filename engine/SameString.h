#pragma once
// Equality of two texts compared on every frame (names, labels, sprite ids, state and stats
// texts), without a library call: they are a few to a few dozen characters, and for those a call
// costs more than the compare.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace arena {

// One load of Word from each end of both texts covers every length from one Word to two; the
// loads go through memcpy, so nothing is read past either text nor assumed aligned.
template <class Word>
[[gnu::always_inline]] inline bool SameEnds(const char* p, const char* q, std::size_t n) {
  Word p0, q0, p1, q1;
  std::memcpy(&p0, p, sizeof(Word));
  std::memcpy(&q0, q, sizeof(Word));
  std::memcpy(&p1, p + n - sizeof(Word), sizeof(Word));
  std::memcpy(&q1, q + n - sizeof(Word), sizeof(Word));
  return ((p0 ^ q0) | (p1 ^ q1)) == 0;
}

[[gnu::always_inline]] inline bool SameString(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    if (n <= 16) return SameEnds<std::uint64_t>(p, q, n);
    if (n <= 32) {
      return SameEnds<std::uint64_t>(p, q, 16) &&
             SameEnds<std::uint64_t>(p + n - 16, q + n - 16, 16);
    }
    return std::memcmp(p, q, n) == 0;
  }
  if (n >= 4) return SameEnds<std::uint32_t>(p, q, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

}  // namespace arena

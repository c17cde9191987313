#include "frontend/Utf16.h"

namespace arena {
namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length of the sequence that starts with `lead`, or 0 when `lead` starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
    bool whole = n > 0 && i + n <= utf8.size();
    for (std::size_t k = 1; whole && k < n; ++k) {
      whole = IsContinuation(static_cast<unsigned char>(utf8[i + k]));
    }
    if (!whole) {
      ++units;
      ++i;
      continue;
    }
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

void RemoveLastCharacter(std::string& utf8) {
  if (utf8.empty()) return;
  std::size_t end = utf8.size();
  std::size_t start = end - 1;
  // Walk back over at most three continuation bytes to the lead byte.
  while (start > 0 && end - start < 4 && IsContinuation(static_cast<unsigned char>(utf8[start]))) {
    --start;
  }
  std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[start]));
  if (n != end - start) start = end - 1;  // not one whole sequence: drop one byte
  utf8.erase(start);
}

}  // namespace arena

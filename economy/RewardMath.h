#pragma once
// Coin sums. The balance is a signed 32-bit number; a reward that would carry it past the top
// stops at the top instead of wrapping to a large debt.

#include <cstdint>
#include <limits>

namespace arena {

inline int AddCoins(int balance, int reward) {
  std::int64_t sum = static_cast<std::int64_t>(balance) + reward;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace arena

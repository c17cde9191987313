#include "engine/SameString.h"

#include <gtest/gtest.h>

#include <string>

namespace arena {
namespace {

// Every length from empty to past the in-place limit, with one character changed at each place
// in turn: the loads from both ends must between them see every character.
TEST(SameString, AgreesWithStringEqualityAtEveryLengthAndPlace) {
  for (std::size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::string a;
    for (std::size_t i = 0; i < n; ++i) a += static_cast<char>('a' + i % 26);
    const std::string same = a;
    EXPECT_TRUE(SameString(a, same));
    EXPECT_FALSE(SameString(a, a + "x"));
    if (n > 0) {
      EXPECT_FALSE(SameString(a, a.substr(0, n - 1)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::string other = a;
      other[i] = '#';
      EXPECT_FALSE(SameString(a, other)) << "changed at " << i;
    }
  }
}

TEST(SameString, ComparesPartsOfLongerTextsOnlyWithinTheirBounds) {
  // Equal views into texts that differ just outside them.
  const std::string left = "xxPlayer 12345yy";
  const std::string right = "zzPlayer 12345ww";
  EXPECT_TRUE(
      SameString(std::string_view(left).substr(2, 12), std::string_view(right).substr(2, 12)));
  EXPECT_TRUE(
      SameString(std::string_view(left).substr(2, 5), std::string_view(right).substr(2, 5)));
  EXPECT_TRUE(
      SameString(std::string_view(left).substr(2, 2), std::string_view(right).substr(2, 2)));
  EXPECT_TRUE(SameString(std::string_view(), std::string_view(left).substr(3, 0)));
}

}  // namespace
}  // namespace arena

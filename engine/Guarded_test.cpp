#include "engine/Guarded.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

TEST(GuardedTest, SetKeepsItIntactAndARawWriteIsCaught) {
  Guarded<std::int32_t> health(100);
  EXPECT_TRUE(health.Intact());
  health.Set(40);
  EXPECT_EQ(health.Get(), 40);
  EXPECT_TRUE(health.Intact());
  health.rawForTesting() = 999;
  EXPECT_FALSE(health.Intact());
  health.Set(10);  // the game's own path makes it whole again
  EXPECT_TRUE(health.Intact());

  Guarded<float> cooldown(8.0f);
  cooldown.rawForTesting() = 0.0f;
  EXPECT_FALSE(cooldown.Intact());
}

TEST(GuardedTest, CopiesAreGuardedUnderTheirOwnKey) {
  Guarded<std::int32_t> a(7);
  Guarded<std::int32_t> b = a;
  EXPECT_EQ(b.Get(), 7);
  EXPECT_TRUE(b.Intact());
  a.rawForTesting() = 8;
  EXPECT_FALSE(a.Intact());
  EXPECT_TRUE(b.Intact());
  b = a;  // copies the (tampered) value through Set
  EXPECT_EQ(b.Get(), 8);
  EXPECT_TRUE(b.Intact());
}

}  // namespace
}  // namespace arena

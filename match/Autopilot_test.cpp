#include "match/Autopilot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match/MatchTesting.h"

namespace arena {
namespace {

using match_testing::MatchWorld;

// Waiting for a team, the autopilot keeps its hands off: every axis reads exactly 0 after a
// drive, whatever it held before (a -0 left by steering included) and whether or not it was ever
// driven.
TEST(AutopilotTest, WaitingForATeamLeavesEveryAxisAtExactlyZero) {
  MatchWorld m;
  auto& p = m.Join();
  m.SpawnAvatar(p);
  Input& input = p.engine->input();
  Autopilot pilot(*p.engine, 5);
  const struct {
    const char* what;
    float horizontal, vertical, mouseY;
  } cases[] = {
      {"pushed", 0.5f, -1, 0.25f},
      {"minus zero", -0.0f, -0.0f, -0.0f},
      {"already centred", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    input.SetAxis("Horizontal", c.horizontal);
    input.SetAxis("Vertical", c.vertical);
    input.SetAxis("MouseY", c.mouseY);
    pilot.Drive();
    for (const char* axis : {"Horizontal", "Vertical", "MouseX", "MouseY"}) {
      SCOPED_TRACE(axis);
      EXPECT_EQ(input.GetAxisRaw(axis), 0.0f);
      EXPECT_FALSE(std::signbit(input.GetAxisRaw(axis)));
    }
    p.engine->Frame(0.02f);
  }
  // The smoothed value follows down to the same exact 0.
  for (int i = 0; i < 20; ++i) p.engine->Frame(0.02f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(input.GetAxis("MouseX"), 0.0f);
}

}  // namespace
}  // namespace arena

#include "net/server/StepPacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace arena::net {
namespace {

// Steps `pacer` every `step` seconds for `seconds`, with `perSecond` datagrams arriving evenly;
// returns the time of the last step.
double Feed(StepPacer& pacer, double start, double seconds, double step, double perSecond,
            std::uint64_t& received) {
  double t = start;
  const double end = start + seconds;
  double owed = 0;
  while (t < end) {
    t += step;
    owed += perSecond * step;
    while (owed >= 1) {
      ++received;
      owed -= 1;
    }
    pacer.Stepped(t, received);
  }
  return t;
}

TEST(StepPacer, HoldsDatagramsForTheIntervalOnlyUnderLoad) {
  struct Case {
    double perSecond;
    bool held;
  };
  // 100 full rooms send about 12,000 datagrams a second; one room 120; an attacker's handful of
  // connections a few hundred.
  const Case cases[] = {{12000, true}, {5000, true}, {3000, false}, {600, false}, {120, false}};
  for (const Case& c : cases) {
    StepPacer pacer({.interval = 0.002, .batchDatagrams = 8, .rateWindow = 0.1});
    std::uint64_t received = 0;
    const double last = Feed(pacer, 0, 1, 0.0005, c.perSecond, received);
    EXPECT_EQ(pacer.underLoad(), c.held) << c.perSecond << " a second";
    EXPECT_NEAR(pacer.rate(), c.perSecond, c.perSecond * 0.05) << c.perSecond << " a second";
    if (c.held) {
      EXPECT_NEAR(pacer.HoldFor(last + 0.0005), 0.0015, 1e-9) << c.perSecond << " a second";
      EXPECT_DOUBLE_EQ(pacer.HoldFor(last + 0.003), 0) << "the interval is over";
    } else {
      EXPECT_DOUBLE_EQ(pacer.HoldFor(last + 0.0005), 0) << c.perSecond << " a second";
    }
  }
}

TEST(StepPacer, StopsHoldingOnceTheLoadIsGone) {
  StepPacer pacer({.interval = 0.002, .batchDatagrams = 8, .rateWindow = 0.1});
  std::uint64_t received = 0;
  double t = Feed(pacer, 0, 1, 0.002, 12000, received);
  ASSERT_TRUE(pacer.underLoad());
  // Quiet: the server's idle steps come every 50 ms.
  t = Feed(pacer, t, 0.3, 0.05, 0, received);
  EXPECT_FALSE(pacer.underLoad());
  EXPECT_DOUBLE_EQ(pacer.HoldFor(t + 0.0001), 0);
  // And holds again when it comes back.
  Feed(pacer, t, 0.5, 0.002, 12000, received);
  EXPECT_TRUE(pacer.underLoad());
}

TEST(StepPacer, AZeroIntervalNeverHolds) {
  StepPacer pacer({.interval = 0, .batchDatagrams = 8, .rateWindow = 0.1});
  std::uint64_t received = 0;
  const double last = Feed(pacer, 0, 1, 0.0005, 50000, received);
  EXPECT_FALSE(pacer.underLoad());
  EXPECT_DOUBLE_EQ(pacer.HoldFor(last), 0);
}

}  // namespace
}  // namespace arena::net

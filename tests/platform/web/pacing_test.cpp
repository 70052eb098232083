#include "platform/web/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Pacing, FrameTimesToTheNearestNanosecond) {
  const struct {
    double milliseconds;
    int64_t nanoseconds;
  } cases[] = {
      {0.0, 0},       {19.9, 19'900'000}, {20.0, TICK_PERIOD_NANOSECONDS},      {12345.678, 12'345'678'000},
      {0.0000004, 0}, {0.0000006, 1},     {86'400'000.005, 86'400'000'005'000},  // a page open for a day
  };
  for (const auto& c : cases) EXPECT_EQ(frameTimeNanoseconds(c.milliseconds), c.nanoseconds) << c.milliseconds;
}

TEST(Pacing, FiftyTicksASecondAtAnyFrameRate) {
  for (double hz : {30.0, 50.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    TickSchedule pacer = {.policy = CATCH_UP_FOUR_TICKS};
    const double start = 12345.678;
    int frames = static_cast<int>(hz * 10.0);
    int most = 0;
    for (int i = 0; i <= frames; ++i) {
      int n = takeDueTicks(&pacer, frameTimeNanoseconds(start + i * 1000.0 / hz));
      if (n > most) most = n;
    }
    // Ten seconds hold 500 ticks after the first; a frame closes the last.
    EXPECT_NEAR(static_cast<double>(pacer.ticks), 501.0, 1.0) << hz << " Hz";
    EXPECT_LE(most, hz < 50.0 ? 2 : 1) << hz << " Hz";
  }
}

}  // namespace

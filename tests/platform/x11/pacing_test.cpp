#include "platform/x11/pacing.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t P = TICK_PERIOD_NANOSECONDS;
constexpr int64_t MS = 1'000'000;

TEST(TickSchedule, FirstTickIsDueAtOnceThenEveryPeriod) {
  TickSchedule s;
  startTicks(&s, 1000);
  EXPECT_EQ(timeToNextTick(s, 1000), 0);
  finishTick(&s, 1000 + 3 * MS);
  EXPECT_EQ(s.due, 1000 + P);
  EXPECT_EQ(timeToNextTick(s, 1000 + 3 * MS), P - 3 * MS);
  EXPECT_EQ(timeToNextTick(s, 1000 + P + 1), 0);
}

TEST(TickSchedule, FrameTimeDoesNotDrift) {
  // Frames of varying cost, each started when due: after 1000 ticks the
  // grid is exactly where it began, 1000 periods on.
  TickSchedule s;
  startTicks(&s, 0);
  for (int i = 0; i < 1000; ++i) {
    int64_t started = s.due + (i % 7) * 100'000;  // woken a little late
    finishTick(&s, started + (i % 5) * 2 * MS);   // 0 to 8 ms of drawing
  }
  EXPECT_EQ(s.due, 1000 * P);
  EXPECT_EQ(s.ticks, 1000);
  EXPECT_EQ(s.skipped, 0);
}

TEST(TickSchedule, LateTicksAreSkippedNotBurst) {
  struct Case {
    int64_t endOfTick;  // after a tick due at 0
    int64_t skipped;
    int64_t due;
  };
  const Case cases[] = {
      {5 * MS, 0, P},                 // on time
      {P - 1, 0, P},                  // just in time
      {P, 0, P},                      // the next one is due now: run it, nothing lost
      {P + 5 * MS, 0, P},             // less than a period late: run it at once
      {2 * P, 1, 2 * P},              // one whole period missed
      {3 * P + 5 * MS, 2, 3 * P},     // a stall: two given up, the latest runs at once
      {60'000 * MS, 2999, 3000 * P},  // a suspended machine: one tick, not three thousand
  };
  for (const Case& c : cases) {
    TickSchedule s;
    startTicks(&s, 0);
    finishTick(&s, c.endOfTick);
    EXPECT_EQ(s.skipped, c.skipped) << c.endOfTick;
    EXPECT_EQ(s.due, c.due) << c.endOfTick;
    EXPECT_EQ(s.due % P, 0) << "off the grid";
    // At most one tick is due when the late tick ends; after it, on grid.
    finishTick(&s, c.endOfTick + MS);
    EXPECT_GT(s.due, c.endOfTick + MS) << c.endOfTick;
  }
}

TEST(TickSchedule, SlowFramesRunBackToBackAtTheirOwnPace) {
  // Each frame takes 1.5 periods: ticks follow each other without waiting
  // and every other one is given up, so saver time keeps up with the clock.
  TickSchedule s;
  startTicks(&s, 0);
  int64_t now = 0;
  for (int i = 0; i < 100; ++i) {
    now += timeToNextTick(s, now);
    now += P + P / 2;
    finishTick(&s, now);
  }
  EXPECT_EQ(s.ticks, 100);
  // Every grid slot so far was either run or given up, and the grid is
  // less than a period behind the clock.
  EXPECT_EQ(s.ticks + s.skipped, s.due / P);
  EXPECT_GT(s.due, now - P);
  EXPECT_GT(s.skipped, 40);
}

}  // namespace

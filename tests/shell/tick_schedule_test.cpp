#include "shell/tick_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int64_t P = TICK_PERIOD_NANOSECONDS;
constexpr int64_t MS = 1'000'000;

int64_t nanoseconds(double milliseconds) { return std::llround(milliseconds * 1e6); }

int64_t nextDue(const TickSchedule& s) { return s.origin + s.taken * s.policy.period; }

struct Case {
  const char* what;
  TickPolicy policy;
  std::vector<double> times;  // ms of each call
  std::vector<int> ticks;     // ticks each call runs
  int64_t skipped;            // given up in all
  double nextDue;             // ms at which the next tick is due after the last call
};

TEST(TickSchedule, EachPolicyRunsTheTicksThatFellDue) {
  const TickPolicy SKIP = SKIP_LATE_TICKS, FOUR = CATCH_UP_FOUR_TICKS;
  const Case cases[] = {
      // The sleeping host: the latest tick due runs, the rest are given up.
      {"first at once, then every period", SKIP, {0, 5, 20, 25, 40}, {1, 0, 1, 0, 1}, 0, 60},
      {"just in time", SKIP, {0, 19.999999}, {1, 0}, 0, 20},
      {"the next is due now: it runs, nothing lost", SKIP, {0, 20}, {1, 1}, 0, 40},
      {"less than a period late runs at once", SKIP, {0, 25}, {1, 1}, 0, 40},
      {"one whole period missed", SKIP, {0, 40}, {1, 1}, 1, 60},
      {"a stall: two given up, the latest runs", SKIP, {0, 65}, {1, 1}, 2, 80},
      {"a suspended machine: one tick, not three thousand", SKIP, {0, 60000}, {1, 1}, 2999, 60020},
      {"a stall keeps the grid", SKIP, {0, 101, 120}, {1, 1, 1}, 4, 140},
      // The frame-driven host: up to four at once, then a new grid.
      {"on the tick", FOUR, {1000, 1020, 1040, 1060}, {1, 1, 1, 1}, 0, 1080},
      {"early frames run none", FOUR, {0, 5, 10, 15, 19.9, 20}, {1, 0, 0, 0, 0, 1}, 0, 40},
      {"a late frame runs what it missed", FOUR, {0, 45, 60, 130, 210}, {1, 2, 1, 3, 4}, 0, 220},
      {"at most four at once", FOUR, {0, 500, 520}, {1, 4, 1}, 21, 540},
      {"a stall starts a new grid from it", FOUR, {0, 101, 110, 121}, {1, 4, 0, 1}, 1, 141},
      {"a stall moves the grid", FOUR, {0, 101, 120}, {1, 4, 0}, 1, 121},
      {"time that goes back starts again", FOUR, {500, 540, 100, 120}, {1, 2, 1, 1}, 0, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TickSchedule s = {.policy = c.policy};
    std::vector<int> ticks;
    for (double t : c.times) ticks.push_back(takeDueTicks(&s, nanoseconds(t)));
    EXPECT_EQ(ticks, c.ticks);
    int64_t run = 0;
    for (int n : ticks) run += n;
    EXPECT_EQ(s.ticks, run);
    EXPECT_EQ(s.skipped, c.skipped);
    EXPECT_EQ(nextDue(s), nanoseconds(c.nextDue));
    const int64_t last = nanoseconds(c.times.back());
    EXPECT_EQ(timeToNextTick(s, last), nanoseconds(c.nextDue) - last);
  }
}

TEST(TickSchedule, WaitsAreTheTimeToTheNextTick) {
  TickSchedule s = {.policy = SKIP_LATE_TICKS};
  EXPECT_EQ(timeToNextTick(s, 1000), 0) << "not started: due at once";
  EXPECT_EQ(takeDueTicks(&s, 1000), 1);
  EXPECT_EQ(timeToNextTick(s, 1000 + 3 * MS), P - 3 * MS);
  EXPECT_EQ(timeToNextTick(s, 1000 + P + 1), 0);
  // Nothing due means a wait of at least a nanosecond, never a busy loop.
  for (int64_t now : {int64_t{1000}, 1000 + P - 1, int64_t{1001}}) {
    ASSERT_EQ(takeDueTicks(&s, now), 0);
    EXPECT_GT(timeToNextTick(s, now), 0) << now;
  }
}

TEST(TickSchedule, FrameTimeDoesNotDrift) {
  // Frames of varying cost, each started a little after it was due: after
  // 1000 ticks the grid is exactly where it began, 1000 periods on.
  TickSchedule s = {.policy = SKIP_LATE_TICKS};
  int64_t now = 0;
  for (int i = 0; i < 1000; ++i) {
    now += timeToNextTick(s, now) + (i % 7) * 100'000;
    ASSERT_EQ(takeDueTicks(&s, now), 1) << i;
    now += (i % 5) * 2 * MS;  // 0 to 8 ms of drawing
  }
  EXPECT_EQ(nextDue(s), 1000 * P);
  EXPECT_EQ(s.ticks, 1000);
  EXPECT_EQ(s.skipped, 0);
}

TEST(TickSchedule, SlowFramesRunBackToBackAtTheirOwnPace) {
  // Each frame takes 1.5 periods: ticks follow each other without waiting
  // and every other one is given up, so saver time keeps up with the clock.
  TickSchedule s = {.policy = SKIP_LATE_TICKS};
  int64_t now = 0;
  for (int i = 0; i < 100; ++i) {
    now += timeToNextTick(s, now);
    ASSERT_EQ(takeDueTicks(&s, now), 1) << i;
    now += P + P / 2;
  }
  EXPECT_EQ(timeToNextTick(s, now), 0) << "late again";
  EXPECT_EQ(takeDueTicks(&s, now), 1);
  EXPECT_EQ(s.ticks, 101);
  // Every grid slot so far was either run or given up, and the next one is
  // less than a period ahead of the clock.
  EXPECT_EQ(s.ticks + s.skipped, s.taken);
  EXPECT_GT(nextDue(s), now);
  EXPECT_LE(nextDue(s), now + P);
  EXPECT_GT(s.skipped, 40);
}

TEST(TickSchedule, AfterAPauseOneTickAndTheCountGoesOn) {
  for (TickPolicy policy : {SKIP_LATE_TICKS, CATCH_UP_FOUR_TICKS}) {
    SCOPED_TRACE(policy.mostAtOnce);
    TickSchedule s = {.policy = policy};
    for (int64_t t : {0, 20, 40}) takeDueTicks(&s, t * MS);
    EXPECT_EQ(s.ticks, 3);
    pauseTicks(&s);
    EXPECT_EQ(timeToNextTick(s, 60040 * MS), 0);
    // Paused for a minute: a new grid from the first call after it.
    std::vector<int> ticks;
    for (int64_t t : {60040, 60050, 60060, 60080}) ticks.push_back(takeDueTicks(&s, t * MS));
    EXPECT_EQ(ticks, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(s.ticks, 6);
    EXPECT_EQ(s.skipped, 0);
  }
}

}  // namespace

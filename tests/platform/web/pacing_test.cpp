#include "platform/web/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ticks each frame runs, for frames at these times.
std::vector<int> ticksAt(TickPacer* pacer, const std::vector<double>& times) {
  std::vector<int> ticks;
  for (double t : times) ticks.push_back(pacerTicksDue(pacer, t));
  return ticks;
}

TEST(Pacing, FramesRunTheTicksThatFellDue) {
  struct Case {
    const char* what;
    std::vector<double> times;
    std::vector<int> ticks;
  };
  const Case cases[] = {
      {"on the tick", {1000, 1020, 1040, 1060}, {1, 1, 1, 1}},
      {"early frames run none", {0, 5, 10, 15, 19.9, 20}, {1, 0, 0, 0, 0, 1}},
      {"a late frame runs what it missed", {0, 45, 60, 130, 210}, {1, 2, 1, 3, 4}},
      {"at most four at once", {0, 500, 520}, {1, 4, 1}},
      {"a stall starts a new schedule from it", {0, 101, 110, 121}, {1, 4, 0, 1}},
      {"time that goes back starts again", {500, 540, 100, 120}, {1, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    TickPacer pacer;
    EXPECT_EQ(ticksAt(&pacer, c.times), c.ticks) << c.what;
  }
}

TEST(Pacing, FiftyTicksASecondAtAnyFrameRate) {
  for (double hz : {30.0, 50.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    TickPacer pacer;
    const double start = 12345.678;
    int frames = static_cast<int>(hz * 10.0);
    int most = 0;
    for (int i = 0; i <= frames; ++i) {
      int n = pacerTicksDue(&pacer, start + i * 1000.0 / hz);
      if (n > most) most = n;
    }
    // Ten seconds hold 500 ticks after the first; a frame closes the last.
    EXPECT_NEAR(static_cast<double>(pacer.total), 501.0, 1.0) << hz << " Hz";
    EXPECT_LE(most, hz < 50.0 ? 2 : 1) << hz << " Hz";
  }
}

TEST(Pacing, AfterAPauseOneTickAndTheCountGoesOn) {
  TickPacer pacer;
  ticksAt(&pacer, {0, 20, 40});
  EXPECT_EQ(pacer.total, 3);
  pacerPause(&pacer);
  // The page was hidden for a minute.
  EXPECT_EQ(ticksAt(&pacer, {60040, 60050, 60060, 60080}), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(pacer.total, 6);
}

}  // namespace

#pragma once
// The saver's 20 ms tick, driven by the browser's animation frames. The
// ticks keep a fixed schedule from the first frame on, so the saver runs at
// its own speed on 60, 120 and 144 Hz screens alike: a frame runs every tick
// that fell due since the last one (none when it comes early, several when
// it is late), and a long stall is not made up.
#include <cstdint>

constexpr double TICK_MILLISECONDS = 20.0;
// A frame that finds more ticks due than this (the tab came back, the
// machine stalled) runs this many and starts a new schedule.
constexpr int MAX_TICKS_PER_FRAME = 4;

struct TickPacer {
  bool running = false;
  double origin = 0.0;    // frame time of the schedule's first tick, ms
  int64_t scheduled = 0;  // ticks of this schedule run so far
  int64_t total = 0;      // ticks run since the page started
};

// How many ticks to run in the animation frame at time now (ms, the
// frame's timestamp); they count as run.
int pacerTicksDue(TickPacer* pacer, double now);

// The page is hidden: nothing runs, and the first frame after it starts a
// new schedule with a single tick.
void pacerPause(TickPacer* pacer);

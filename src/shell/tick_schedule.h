#pragma once
// The saver's 20 ms tick for the hosts that pace themselves. Ticks are due
// on a grid from the first one, so the pace does not drift with the time a
// frame takes; what becomes of ticks that fell due while the host was busy
// or away is the host's policy.
#include <cstdint>

constexpr int64_t TICK_PERIOD_NANOSECONDS = 20'000'000;

// Ticks more overdue than a policy runs at once.
enum LateTicks : int32_t {
  LATE_TICKS_SKIPPED = 1,       // given up: the grid stays where it was
  LATE_TICKS_RESTART_GRID = 2,  // a new grid starts with the last one run
};

struct TickPolicy {
  int64_t period;      // nanoseconds between ticks
  int32_t mostAtOnce;  // ticks run back to back at most
  LateTicks late;
};

// A host that sleeps until each tick (X11): the latest tick due runs, the
// ones before it are given up, never made up in a burst.
constexpr TickPolicy SKIP_LATE_TICKS = {TICK_PERIOD_NANOSECONDS, 1, LATE_TICKS_SKIPPED};
// A host woken by display frames (the web page): a frame runs every tick
// that fell due since the last one, up to four; a longer stall is not made
// up and the schedule starts again from it.
constexpr TickPolicy CATCH_UP_FOUR_TICKS = {TICK_PERIOD_NANOSECONDS, 4, LATE_TICKS_RESTART_GRID};

struct TickSchedule {
  TickPolicy policy = SKIP_LATE_TICKS;  // each host names its own
  bool running = false;                 // false: the next call starts a grid at its time
  int64_t origin = 0;                   // time of the grid's first tick
  int64_t taken = 0;                    // ticks of this grid run or given up
  int64_t ticks = 0;                    // ticks run in all
  int64_t skipped = 0;                  // ticks given up in all
};

// How many ticks to run now (monotonic nanoseconds); they count as run. The
// first call runs one at once, and so does a time before the grid's start.
int takeDueTicks(TickSchedule* s, int64_t now);

// Nanoseconds until the next tick is due; 0 when one is due now.
int64_t timeToNextTick(const TickSchedule& s, int64_t now);

// The host stopped ticking (a hidden page): the next call starts a new grid
// with a single tick.
void pauseTicks(TickSchedule* s);

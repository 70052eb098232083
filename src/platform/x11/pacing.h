#pragma once
// The 20 ms tick. Due times lie on a grid from the start, so the pace does
// not drift with the time a frame takes; when ticks are late (a suspended
// machine, a stalled X server) the missed ones are skipped, never made up
// in a burst.
#include <cstdint>

constexpr int64_t TICK_PERIOD_NANOSECONDS = 20'000'000;

struct TickSchedule {
  int64_t period;
  int64_t due;      // monotonic nanoseconds at which the next tick is due
  int64_t ticks;    // ticks run
  int64_t skipped;  // ticks given up because they were late
};

// The first tick is due at once.
void startTicks(TickSchedule* s, int64_t now, int64_t period = TICK_PERIOD_NANOSECONDS);
// Nanoseconds to wait before the next tick; 0 when it is due.
int64_t timeToNextTick(const TickSchedule& s, int64_t now);
// A tick ran and ended at now. The next one is due one period after this
// one was; if that time has passed too, the ticks more than a period
// overdue are skipped and the latest one is due at once.
void finishTick(TickSchedule* s, int64_t now);

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonicNanoseconds();

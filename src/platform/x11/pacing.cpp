/*
 * Keeps ticks on a fixed time grid by moving the due time in whole periods.
 */
#include "platform/x11/pacing.h"

#include <ctime>

void startTicks(TickSchedule* s, int64_t now, int64_t period) {
  s->period = period;
  s->due = now;
  s->ticks = 0;
  s->skipped = 0;
}

int64_t timeToNextTick(const TickSchedule& s, int64_t now) { return s.due > now ? s.due - now : 0; }

void finishTick(TickSchedule* s, int64_t now) {
  ++s->ticks;
  s->due += s->period;
  if (s->due > now) return;
  // With a period of 20, a tick due at 0 that ends at 70 moves due to 20; late is 2, so due
  // becomes 60 and two ticks count as skipped.
  int64_t late = (now - s->due) / s->period;
  s->due += late * s->period;
  s->skipped += late;
}

int64_t monotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

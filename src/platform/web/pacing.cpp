#include "platform/web/pacing.h"

#include <cmath>

int pacerTicksDue(TickPacer* pacer, double now) {
  // Frame times only grow; one that went back restarts the schedule too.
  if (!pacer->running || now < pacer->origin) {
    pacer->running = true;
    pacer->origin = now;
    pacer->scheduled = 0;
  }
  // Tick n of the schedule is due at origin + n * 20 ms.
  const int64_t dueByNow = static_cast<int64_t>(std::floor((now - pacer->origin) / TICK_MILLISECONDS)) + 1;
  int64_t due = dueByNow - pacer->scheduled;
  if (due <= 0) return 0;
  if (due > MAX_TICKS_PER_FRAME) {
    due = MAX_TICKS_PER_FRAME;
    // The last of them stands for now: the next one is due 20 ms later.
    pacer->origin = now;
    pacer->scheduled = 1;
  } else {
    pacer->scheduled += due;
  }
  pacer->total += due;
  return static_cast<int>(due);
}

void pacerPause(TickPacer* pacer) { pacer->running = false; }

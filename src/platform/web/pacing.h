#pragma once
// The page's ticks, driven by the browser's animation frames through the
// core's tick schedule with CATCH_UP_FOUR_TICKS: the saver runs at its own
// speed on 60, 120 and 144 Hz screens alike.
#include <cstdint>

#include "shell/tick_schedule.h"

// An animation frame's timestamp (milliseconds, with a fraction) on the
// schedule's clock, to the nearest nanosecond.
int64_t frameTimeNanoseconds(double milliseconds);

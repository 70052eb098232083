#pragma once
// The X11 host's clock for the core's tick schedule, which it runs with
// SKIP_LATE_TICKS: it sleeps until each tick, and ticks missed while it was
// late (a suspended machine, a stalled X server) are given up.
#include <cstdint>

#include "shell/tick_schedule.h"

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonicNanoseconds();

#include "shell/tick_schedule.h"

namespace {

void startGrid(TickSchedule* s, int64_t origin) {
  s->running = true;
  s->origin = origin;
  s->taken = 0;
}

}  // namespace

int takeDueTicks(TickSchedule* s, int64_t now) {
  if (!s->running || now < s->origin) startGrid(s, now);
  const TickPolicy& p = s->policy;
  // Tick n of the grid is due at origin + n periods.
  const int64_t due = (now - s->origin) / p.period + 1 - s->taken;
  if (due <= 0) return 0;
  const int64_t run = due < p.mostAtOnce ? due : p.mostAtOnce;
  s->ticks += run;
  s->skipped += due - run;
  if (due > run && p.late == LATE_TICKS_RESTART_GRID) {
    // The last one run stands for now: the next is due a period later.
    startGrid(s, now);
    s->taken = 1;
  } else {
    s->taken += due;
  }
  return static_cast<int>(run);
}

int64_t timeToNextTick(const TickSchedule& s, int64_t now) {
  if (!s.running || now < s.origin) return 0;
  const int64_t next = s.origin + s.taken * s.policy.period;
  return next > now ? next - now : 0;
}

void pauseTicks(TickSchedule* s) { s->running = false; }

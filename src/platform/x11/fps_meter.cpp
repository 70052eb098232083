/*
 * Averages frame rate and processor load over windows of at least a second. The first countFrame
 * call only opens a window, so frames counts the intervals after it; the call that closes a window
 * publishes the reading and opens the next at the same instant.
 */
#include "platform/x11/fps_meter.h"

#include <cstdio>
#include <ctime>

void countFrame(FpsMeter* m, int64_t now, int64_t cpuNow) {
  if (!m->started) {
    m->started = true;
    m->windowStart = now;
    m->cpuAtStart = cpuNow;
    m->frames = 0;
    return;
  }
  ++m->frames;
  int64_t elapsed = now - m->windowStart;
  if (elapsed < FPS_WINDOW_NANOSECONDS) return;
  // 50 frames in 1,002,000,000 ns give 49.9.
  m->framesPerSecond = m->frames * 1e9 / static_cast<double>(elapsed);
  m->cpuPercent = 100.0 * static_cast<double>(cpuNow - m->cpuAtStart) / static_cast<double>(elapsed);
  m->haveReading = true;
  m->windowStart = now;
  m->cpuAtStart = cpuNow;
  m->frames = 0;
}

void formatFpsLines(const FpsMeter& m, char* fps, char* cpu, size_t size) {
  if (!m.haveReading) {
    std::snprintf(fps, size, "FPS: --");
    std::snprintf(cpu, size, "CPU: --");
    return;
  }
  std::snprintf(fps, size, "FPS: %.1f", m.framesPerSecond);
  std::snprintf(cpu, size, "CPU: %.1f%%", m.cpuPercent);
}

int64_t processCpuNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

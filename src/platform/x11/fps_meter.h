#pragma once
// The -fps read-out: frames drawn and the processor time the whole process
// (every thread, the GL driver's included) used, over about a second.
#include <cstddef>
#include <cstdint>

struct FpsMeter {
  int64_t windowStart = 0;  // monotonic nanoseconds
  int64_t cpuAtStart = 0;   // process CPU nanoseconds
  int frames = 0;           // frames drawn since windowStart
  bool started = false;
  bool haveReading = false;
  double framesPerSecond = 0.0;
  double cpuPercent = 0.0;  // of one processor; above 100 when threads share the work
};

constexpr int64_t FPS_WINDOW_NANOSECONDS = 1'000'000'000;

// One frame was drawn at now, with the process's CPU time so far.
void countFrame(FpsMeter* m, int64_t now, int64_t cpuNow);
// "FPS: 49.9" and "CPU: 12.3%" (dashes until the first second is over).
void formatFpsLines(const FpsMeter& m, char* fps, char* cpu, size_t size);

// CLOCK_PROCESS_CPUTIME_ID in nanoseconds.
int64_t processCpuNanoseconds();

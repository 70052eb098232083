#include "platform/posix/rasteriser_threads.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What we last put in the variable: while it holds that, it is ours to
// change; anything else there is the user's.
char chosenHere[16] = "";

}  // namespace

int rasteriserThreadsFor(int width, int height, int processors, bool fades) {
  const int64_t pixels = static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
  if (processors <= 1) return 0;
  int64_t threads = 0;
  if (pixels > INLINE_RASTER_PIXELS) threads = (pixels + PIXELS_PER_RASTER_THREAD - 1) / PIXELS_PER_RASTER_THREAD;
  if (fades && pixels > FADING_PIXELS_PER_RASTER_THREAD) {
    const int64_t fading = (pixels + FADING_PIXELS_PER_RASTER_THREAD - 1) / FADING_PIXELS_PER_RASTER_THREAD;
    if (fading > threads) threads = fading;
  }
  return threads < processors ? static_cast<int>(threads) : processors;
}

void chooseRasteriserThreads(int width, int height, bool fades) {
  const char* current = std::getenv("LP_NUM_THREADS");
  if (current && (!chosenHere[0] || std::strcmp(current, chosenHere) != 0)) return;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  std::snprintf(chosenHere, sizeof chosenHere, "%d",
                rasteriserThreadsFor(width, height, online > 0 ? static_cast<int>(online) : 1, fades));
  setenv("LP_NUM_THREADS", chosenHere, 1);
}

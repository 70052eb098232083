// Preloaded into a program under test: counts its buffer swaps (GLX or EGL:
// xscreensaver's hacks present through EGL) and
// notes the wall-clock time of the first one, in a small file that the
// measuring script reads while the program runs. Counting in shared memory
// keeps the cost to one atomic add a frame, the same for every program.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

// The file's layout: swaps so far, then CLOCK_REALTIME nanoseconds of the
// first swap (0 until then).
struct SwapCounter {
  std::atomic<uint64_t> swaps;
  std::atomic<uint64_t> firstSwapNanoseconds;
};

SwapCounter* openCounter() {
  const char* path = std::getenv("ORVAE_SWAP_COUNTER");
  if (!path || !*path) return nullptr;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* map = mmap(nullptr, sizeof(SwapCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return map == MAP_FAILED ? nullptr : static_cast<SwapCounter*>(map);
}

void countSwap() {
  static SwapCounter* const counter = openCounter();
  if (!counter) return;
  if (counter->firstSwapNanoseconds.load(std::memory_order_relaxed) == 0) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    counter->firstSwapNanoseconds.store(static_cast<uint64_t>(now.tv_sec) * 1000000000u + now.tv_nsec);
  }
  counter->swaps.fetch_add(1, std::memory_order_relaxed);
}

using GlxSwap = void (*)(void*, unsigned long);
using EglSwap = unsigned (*)(void*, void*);

}  // namespace

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable) {
  static const GlxSwap real = reinterpret_cast<GlxSwap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  countSwap();
  if (real) real(display, drawable);
}

extern "C" __attribute__((visibility("default"))) unsigned eglSwapBuffers(void* display, void* surface) {
  static const EglSwap real = reinterpret_cast<EglSwap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  countSwap();
  return real ? real(display, surface) : 0;
}

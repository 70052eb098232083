/* Preloaded by peers.sh into the program it measures: counts the frames it
 * presents, through GLX or EGL (xscreensaver's GL modules present through
 * EGL), and when the first one came. Each process writes
 * "$SWAP_COUNT_DIR/swaps.PID": the count, then monotonic nanoseconds of the
 * library's loading, of the first and of the last frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long loaded, first, last, count;
static int out = -1;

static long long now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

__attribute__((constructor)) static void start(void) {
  loaded = now();
  const char* dir = getenv("SWAP_COUNT_DIR");
  if (!dir) return;
  char path[4096];
  snprintf(path, sizeof path, "%s/swaps.%d", dir, (int)getpid());
  out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

static void counted(void) {
  long long t = now();
  if (count == 0) first = t;
  last = t;
  ++count;
  if (out < 0) return;
  char line[128];
  int n = snprintf(line, sizeof line, "%20lld %20lld %20lld %20lld\n", count, loaded, first, last);
  if (pwrite(out, line, (size_t)n, 0) < 0) out = -1;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static void (*real)(void*, unsigned long);
  if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
  real(display, drawable);
  counted();
}

unsigned int eglSwapBuffers(void* display, void* surface) {
  static unsigned int (*real)(void*, void*);
  if (!real) real = (unsigned int (*)(void*, void*))dlsym(RTLD_NEXT, "eglSwapBuffers");
  unsigned int result = real(display, surface);
  counted();
  return result;
}

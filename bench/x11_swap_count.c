/* Preloaded by peers.sh into the program it measures: counts the frames it
 * presents, through GLX or EGL (xscreensaver's GL modules present through
 * EGL), and when the first one came. A program that shows a frame by
 * copying rectangles of its back buffer (glXCopySubBufferMESA, found through
 * glXGetProcAddress) makes one call per rectangle: calls that follow the
 * last one within COPY_GAP_NS belong to its frame. Each process writes
 * "$SWAP_COUNT_DIR/swaps.PID": the count, then monotonic nanoseconds of the
 * library's loading, of the first and of the last frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long loaded, first, last, count, lastCopy;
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

/* Far below a tick (20 ms), far above the copies of one frame. */
#define COPY_GAP_NS 2000000LL

typedef void (*copy_fn)(void*, unsigned long, int, int, int, int);
static copy_fn realCopy;

static void countedCopy(void* display, unsigned long drawable, int x, int y, int width, int height) {
  long long started = now();
  realCopy(display, drawable, x, y, width, height);
  if (lastCopy == 0 || started - lastCopy > COPY_GAP_NS) counted();
  lastCopy = now();
}

typedef void* (*lookup_fn)(const unsigned char*);

static void* lookedUp(lookup_fn real, const unsigned char* name) {
  void* f = real(name);
  if (!f || strcmp((const char*)name, "glXCopySubBufferMESA") != 0) return f;
  realCopy = (copy_fn)f;
  return (void*)countedCopy;
}

void* glXGetProcAddressARB(const unsigned char* name) {
  static lookup_fn real;
  if (!real) real = (lookup_fn)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
  return lookedUp(real, name);
}

void* glXGetProcAddress(const unsigned char* name) {
  static lookup_fn real;
  if (!real) real = (lookup_fn)dlsym(RTLD_NEXT, "glXGetProcAddress");
  return lookedUp(real, name);
}

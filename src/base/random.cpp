/*
 * Steps one unsynchronised state per draw; seed 0 gives 38 first.
 */
#include "base/random.h"

namespace {
uint32_t state = 0;
}

void seedRandom(uint32_t seed) { state = seed; }

int nextRandom() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7fffu);
}

uint32_t randomState() { return state; }

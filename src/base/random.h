#pragma once
#include <cstdint>

// The one process-wide pseudo-random generator: a linear congruential
// generator, state = state * 214013 + 2531011 (mod 2^32); each draw yields
// bits 16 to 30 of the new state, 0 ... 32767. The behaviour and the overlay
// share it, so the number and order of draws are part of their behaviour.

void seedRandom(uint32_t seed);
int nextRandom();
uint32_t randomState();

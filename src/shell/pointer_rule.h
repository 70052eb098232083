#pragma once
// When a move of the pointer ends a full-screen saver, on every host.
#include <cstdint>

// More than this from where the pointer was first seen (the sum of the x
// and y distances) closes the saver; smaller jitter leaves it running.
constexpr int32_t POINTER_CLOSE_DISTANCE = 4;

constexpr bool pointerMovedTooFar(int32_t startX, int32_t startY, int32_t x, int32_t y) {
  const int64_t dx = static_cast<int64_t>(x) - startX;
  const int64_t dy = static_cast<int64_t>(y) - startY;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > POINTER_CLOSE_DISTANCE;
}

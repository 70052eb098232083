/*
 * Compares pointer travel and keysyms with the closing rules; travel of 3 + 1 stays open, 3 + 2
 * closes.
 */
#include "platform/x11/input_rules.h"

#include <X11/keysym.h>

bool pointerMovedTooFar(int32_t startX, int32_t startY, int32_t x, int32_t y) {
  // Widened first, since the difference of two 32-bit coordinates can overflow 32 bits.
  int64_t dx = static_cast<int64_t>(x) - startX;
  int64_t dy = static_cast<int64_t>(y) - startY;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > POINTER_CLOSE_DISTANCE;
}

bool keyClosesWindow(unsigned long keysym) { return keysym == XK_Escape || keysym == XK_q || keysym == XK_Q; }

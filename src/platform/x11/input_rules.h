#pragma once
// When user input ends a run.
#include <cstdint>

// A full-screen saver closes when the pointer has moved more than this
// from where it was at the start (the sum of the x and y distances), as
// the Windows saver does; smaller jitter leaves it running.
constexpr int32_t POINTER_CLOSE_DISTANCE = 4;

bool pointerMovedTooFar(int32_t startX, int32_t startY, int32_t x, int32_t y);

// In a window of its own, Escape or q closes the saver (keysyms).
bool keyClosesWindow(unsigned long keysym);

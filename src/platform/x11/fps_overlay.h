#pragma once
// Draws the -fps lines in the lower left corner over a finished frame, in a
// small built-in font scaled with the window, so that it needs no font of
// the X server and stays readable on a large screen.
#include "shell/redraw_rects.h"

// True when the overlay's font has a glyph for c (a space counts).
bool overlayHasGlyph(char c);

// Leaves the scene's GL state as it found it: matrices, enables, colour.
// Returns the pixels it may have drawn (window rows, y upward).
PixelRect drawFpsOverlay(int width, int height, const char* const* lines, int count);

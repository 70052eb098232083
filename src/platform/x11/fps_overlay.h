#pragma once
// Draws the -fps lines in the lower left corner over a finished frame, with
// one of the X server's fonts through glXUseXFont.
#include <X11/Xlib.h>

struct FpsOverlay {
  XFontStruct* font = nullptr;
  unsigned int listBase = 0;
  bool ready = false;
};

// With the context current. False when the server has none of our fonts.
bool openFpsOverlay(FpsOverlay* overlay, Display* display);
// Leaves the scene's GL state as it found it: matrices, enables and colour.
void drawFpsOverlay(const FpsOverlay& overlay, int width, int height, const char* const* lines, int count);
void closeFpsOverlay(FpsOverlay* overlay, Display* display);

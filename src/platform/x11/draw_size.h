#pragma once
// The size the scene is first drawn at, found with plain X requests before
// any GLX call: the rasteriser's thread count must be chosen before the GL
// driver loads, and the driver loads with the first look at the visuals.
#include <X11/Xlib.h>

#include "platform/x11/options.h"

// The screen for the root window and full screen (the primary monitor),
// the given window's own size, or that of a window of our own. False when
// the given window cannot be asked (the session reports that later).
bool initialDrawSize(Display* display, int screen, X11Mode mode, unsigned long windowId, int* width, int* height);

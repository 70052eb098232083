#pragma once
// The saver's visual, asked of GLX (the rule is in visual_choice.h).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/visual_choice.h"

void readVisualTraits(Display* display, const XVisualInfo& info, VisualTraits* out);

// The best visual of the screen; false when there is none.
bool findSaverVisual(Display* display, int screen, XVisualInfo* out);

// The visual of an existing window, when it qualifies.
bool visualOfWindow(Display* display, Window window, XVisualInfo* out, VisualTraits* traits);

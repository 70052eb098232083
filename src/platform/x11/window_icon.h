#pragma once
// The program's icon on our own windows (_NET_WM_ICON), from the PNG the
// asset generator makes, compiled in.
#include <X11/Xlib.h>

// False when the compiled-in picture cannot be decoded.
bool setWindowIcon(Display* display, Window window);

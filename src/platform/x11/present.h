#pragma once
// How a finished frame reaches the X window. Where the screen offers
// GLX_MESA_copy_sub_buffer, the back buffer is never swapped: only the
// rectangles a tick changed are copied to the window, so the back buffer
// keeps every pixel and serves the scene as its canvas, with no offscreen
// copy of the frame. Elsewhere each tick swaps the whole frame, as before.
//
// The window then shows only what was copied to it: an Expose is answered
// by copying the exposed area from the back buffer, which holds the last
// frame whole, and once a second the whole frame is copied, which mends
// what another client drew on the window without an Expose (on the root
// window, or on xscreensaver's) as the whole redraw of every tick did.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include "shell/redraw_rects.h"

using CopySubBufferFunction = void (*)(Display*, GLXDrawable, int, int, int, int);

// Ticks between two copies of the whole frame: a second.
constexpr int WHOLE_COPY_TICKS = 50;

struct FramePresenter {
  CopySubBufferFunction copySubBuffer = nullptr;  // null: frames are swapped
  bool backHoldsFrame = false;                    // the back buffer holds the frame last shown
  PixelRect exposed = {0, 0, 0, 0};               // waiting to be shown again, window rows upward
  int ticksSinceWhole = 0;                        // since the whole frame was last copied
};

// With the context current and the scene's canvas looked up (useCanvas):
// copies rectangles when the screen offers it and the canvas agrees to be
// the back buffer; asks for the window's Expose events then. False: swaps.
bool startPresenting(FramePresenter* p, Display* display, int screen, Window window, bool allowRectangles);

// Shows the tick's frame in the width x height window: its changed
// rectangles (the whole frame once a second), or a swap.
void presentFrame(FramePresenter* p, Display* display, Window window, int width, int height);

// The window changed size: the back buffer no longer holds what was shown.
// The driver learns a drawable's new size at a swap, which copying
// rectangles never does: one swap now (the next frame is drawn whole).
void windowResized(FramePresenter* p, Display* display, Window window);

// Notes what an Expose of window uncovers; other events are ignored.
void noteExposure(FramePresenter* p, const XEvent& event, Window window, int windowWidth, int windowHeight);

// Copies what was exposed from the back buffer, if it holds the frame.
void repaintExposed(FramePresenter* p, Display* display, Window window);

// An Expose's area (rows from the top) in rows from the bottom of a window
// of that height, clipped to it.
PixelRect exposedArea(int x, int y, int width, int height, int windowWidth, int windowHeight);

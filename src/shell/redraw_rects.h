#pragma once
// Where on the window a frame's moving layers can touch pixels, in window
// pixels (x to the right, y upward from the bottom row, as glScissor takes
// them), and how a tick's rectangles are grouped for redrawing.
#include <cstdint>

#include "motion/math.h"
#include "scenery/slideshow.h"

// Columns x0 to x1 - 1 and rows y0 to y1 - 1; empty when x1 <= x0 or
// y1 <= y0.
struct PixelRect {
  int x0, y0, x1, y1;
};

bool isEmptyRect(const PixelRect& r);
// The same pixels on a target of that height whose rows count from the top.
PixelRect turnedRect(const PixelRect& r, int height);
int64_t rectArea(const PixelRect& r);
// The two share at least one pixel.
bool rectsMeet(const PixelRect& a, const PixelRect& b);
PixelRect unionRect(const PixelRect& a, const PixelRect& b);
PixelRect clipRect(const PixelRect& r, int width, int height);

// Rasterisation and the conversions on the way round a projected point to
// a pixel; a rectangle grown by this much holds every pixel a triangle with
// those corners can cover.
constexpr int RECT_MARGIN = 2;

// The pixels points[0..count) (engine space, y down, as the skinned vertices
// are) can cover once drawn with y negated through modelview and projection
// (column-major, as GL keeps them) on a width x height viewport at the
// origin. A point near or behind the eye makes the clipper cut triangles
// in ways the corners do not bound: then the whole window. No points: empty.
PixelRect projectedRect(const Vec4* points, int count, const float modelview[16], const float projection[16], int width,
                        int height);

// The pixels a quad drawn by drawTexturedQuad at screen covers in the pixel
// view of a width x height window.
PixelRect pixelViewRect(const RectF& screen, int width, int height);

// At most this many rectangles a tick: the character's and the overlay's,
// in the last frame and in this one, and what the host drew over the last.
constexpr int MAX_REDRAW_RECTS = 5;

// Clips each rectangle to the window, drops the empty ones and joins two
// whenever the rectangle around both is no larger than the two apart, until
// no two can be joined, so that a rectangle is drawn into once where the
// layers overlap and far-apart layers stay apart. Returns how many are left
// in out (at most count).
int planRedraw(const PixelRect* rects, int count, int width, int height, PixelRect* out);

#pragma once
// The scene's own canvas: an offscreen colour and depth target that keeps
// its pixels from tick to tick, a cache of the background layer beside it,
// and one copy of the canvas to the window at the end of every tick. Only
// the rectangles where something moved are redrawn on it; the window's
// back buffer is never trusted to survive a swap.
//
// A host whose context may have framebuffer objects calls useCanvas once
// its context is current, before sceneCreate. Without that call, or in a
// context without them (OpenGL 1.1), every tick redraws the whole frame.
#include <cstdint>

#include "shell/redraw_rects.h"

// The host's way to find a GL entry point by name (glXGetProcAddress,
// eglGetProcAddress, wglGetProcAddress ...); null when there is none.
using GlProcLookup = void* (*)(const char* name);

// Looks the framebuffer functions up in the current context: GL 3.0, the
// EXT_framebuffer_object extension or OpenGL ES 2.0 (WebGL). False, and the
// full redraw, when the context has none of them or when the environment
// says ORVAE_FULL_REDRAW=1 (for comparison).
bool useCanvas(GlProcLookup lookup);
// The host shows a frame by copying rectangles of its back buffer to the
// window (GLX_MESA_copy_sub_buffer) and never swaps, so the back buffer
// keeps its pixels from tick to tick: then it is the canvas itself, with
// no canvas target and no copy of it, and the host shows what
// frameChanges names. Call after useCanvas; false, and the offscreen
// canvas, where the context cannot blit.
bool drawCanvasInWindow(bool on);
bool canvasInWindow();
// The host drew over rectangle r of the finished frame on the window's own
// canvas (the -fps lines): it is shown with the tick's changes, and the
// next tick restores it.
void canvasDrawnOver(const PixelRect& r);
// What the host drew over since the last tick, then forgotten.
PixelRect takeDrawnOver();
// The rectangles of the back buffer (window rows, y upward) the last tick
// changed, at most MAX_FRAME_CHANGES: one for the whole window after a
// whole frame, none when nothing moved.
constexpr int MAX_FRAME_CHANGES = MAX_REDRAW_RECTS + 1;
int frameChanges(PixelRect* out);
// The last tick drew the whole frame straight onto the window.
void noteWholeFrame(int width, int height);
// Forces the full redraw on every tick (for comparison), or lifts that.
void forceFullRedraw(bool on);
// The canvas draws the frames (entry points found, not forced off, and the
// last attempt to make the targets succeeded).
bool canvasAvailable();
// The canvas is drawn upside down: the driver keeps the window's rows top
// first and turns what it draws there, with the edge rule turned too, so a
// canvas drawn with the clip origin at the upper left rounds every pixel as
// the window would. Rectangles on the canvas count rows from its top then,
// and the copy to the window turns the rows back.
bool canvasDrawsUpsideDown();
// Frames copied from the canvas to the window since useCanvas, and the
// pixels of the canvas redrawn for them (a whole frame counts them all).
long canvasFramesPresented();
int64_t canvasPixelsRedrawn();
// Adds to the count of redrawn pixels.
void countRedrawnPixels(int64_t pixels);
// Forgets the entry points and the targets, deleting the targets first
// while the context is still current.
void releaseCanvas();

// The pieces drawFrame puts together; each expects the context current.

// Makes the canvas and the cache (neither for the window's own canvas) width x height (again after a change of
// size; *remade says so, and that both hold nothing yet) and binds the
// canvas for drawing. False when no target can be made like the window's
// (colour and depth bits): then drawFrame falls back to the full redraw for
// good.
bool beginCanvasFrame(int width, int height, bool* remade);
// Clears the whole canvas: colour, depth and stencil.
void clearCanvas();
// The canvas keeps a cache of the background layer; the window's own
// canvas keeps none, to spare its memory, and draws the layer again where
// it must be restored.
bool canvasHasCache();
// Draws the background layer into the cache: cleared, then draw() over it,
// and binds the canvas again.
void redrawCache(void (*draw)());
// Brings rectangle r of the canvas back to the background layer, bit for
// bit, leaving the scissor test on and set to r: copied from the cache, or
// without one cleared (depth and stencil too) and drawn again by draw.
void restoreRect(const PixelRect& r, void (*draw)());
// Ends the tick's drawing on the canvas, which redrew plan[0..count):
// scissor off, the whole canvas copied to the window's back buffer, which
// stays bound for the host (on the window's own canvas, only noted).
void presentCanvas(const PixelRect* plan, int count);
// True when the canvas's depth buffer has stencil bits, cleared with it.
bool canvasHasStencil();

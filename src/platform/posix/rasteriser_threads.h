#pragma once
// How many threads Mesa's software rasteriser (llvmpipe) draws with. Left
// alone it starts one per processor, which a saver drawing 50 frames a
// second does not need: a frame only has to be done well inside its 20 ms
// tick, and every further thread costs processor time in waking, waiting
// and sharing the caches. The hosts ask for what the frame size needs
// before the GL driver loads (it reads LP_NUM_THREADS once, then), unless
// the user has set the variable.
#include <cstdint>

// Up to this many pixels one thread, the drawing thread itself, renders a
// frame inside the tick with room to spare: a tick redraws only where the
// character and the overlay move, and copies the canvas to the window.
// Helper threads cost more than they save then (measured at 1920x1080 on
// llvmpipe: 15 ms of processor time a frame without helpers, 21 with three,
// 50 frames a second either way, also on two processors).
constexpr int64_t INLINE_RASTER_PIXELS = 1920 * 1200;
// Above it, a helper thread for every this many pixels.
constexpr int64_t PIXELS_PER_RASTER_THREAD = 1920 * 1080;
// While pictures cross-fade every tick redraws the whole frame, background
// and all, which one thread does in time only up to about this size
// (measured at 1920x1080 on llvmpipe: 17 frames a second without helper
// threads, 43 with three); above it a helper for every this many pixels.
constexpr int64_t FADING_PIXELS_PER_RASTER_THREAD = 1280 * 720;

// LP_NUM_THREADS for frames of width x height: 0 (the drawing thread
// rasterises) up to INLINE_RASTER_PIXELS, else one thread per started
// PIXELS_PER_RASTER_THREAD, at most one per processor. With fades (the
// Cross Fade setting on), 0 up to FADING_PIXELS_PER_RASTER_THREAD, else
// one per started FADING_PIXELS_PER_RASTER_THREAD, when that is more.
int rasteriserThreadsFor(int width, int height, int processors, bool fades);

// Sets LP_NUM_THREADS for frames of width x height unless the user set it;
// a later call for another size replaces what an earlier one set, as long
// as the variable still holds that. The driver reads it once: a change of
// fades later in the run keeps what was chosen.
void chooseRasteriserThreads(int width, int height, bool fades);

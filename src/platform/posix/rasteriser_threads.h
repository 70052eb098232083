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

// LP_NUM_THREADS for frames of width x height: 0 (the drawing thread
// rasterises) up to INLINE_RASTER_PIXELS, else one thread per started
// PIXELS_PER_RASTER_THREAD, at most one per processor.
int rasteriserThreadsFor(int width, int height, int processors);

// Sets LP_NUM_THREADS for frames of width x height unless the user set it;
// a later call for another size replaces what an earlier one set, as long
// as the variable still holds that.
void chooseRasteriserThreads(int width, int height);

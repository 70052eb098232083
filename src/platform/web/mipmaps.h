#pragma once
// The picture work behind our gluBuild2DMipmaps: WebGL takes only tightly
// described levels, and emscripten's GL library builds none of them itself.
#include <cstdint>
#include <vector>

#include "base/mipmaps.h"

// The rows of a width x height picture of channels bytes per pixel as GL
// unpacks them, each starting on a multiple of alignment (1, 2, 4 or 8),
// copied without the padding. False for sizes or an alignment GL refuses.
bool packRows(const unsigned char* pixels, int width, int height, int channels, int alignment,
              std::vector<unsigned char>* out);

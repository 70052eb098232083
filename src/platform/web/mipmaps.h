#pragma once
// The picture work behind our gluBuild2DMipmaps: WebGL takes only tightly
// described levels, and emscripten's GL library builds none of them itself.
#include <cstdint>
#include <vector>

// The rows of a width x height picture of channels bytes per pixel as GL
// unpacks them, each starting on a multiple of alignment (1, 2, 4 or 8),
// copied without the padding. False for sizes or an alignment GL refuses.
bool packRows(const unsigned char* pixels, int width, int height, int channels, int alignment,
              std::vector<unsigned char>* out);

// The next mipmap level of a packed picture: each side halved (a side of 1
// stays 1), each pixel the rounded mean of the 2 x 2 (or 2 x 1) pixels it
// covers. False when the picture is 1 x 1 or the sizes are wrong.
bool halvePicture(const std::vector<unsigned char>& in, int width, int height, int channels,
                  std::vector<unsigned char>* out);

constexpr bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

#pragma once
// Mipmap levels made on the processor, without GL: each level the box
// filter of the one above, as the GL utility library's builder makes them,
// so that levels made here (on any thread) can be handed to GL directly.
#include <cstdint>
#include <vector>

struct MipmapLevel {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // packed rows, top row first
};

// Level 0 (the picture itself) down to 1 x 1.
struct MipmapChain {
  int channels = 0;
  std::vector<MipmapLevel> levels;
};

// The next mipmap level of a packed picture: each side halved (a side of 1
// stays 1), each pixel the mean of the 2 x 2 pixels it covers rounded to
// nearest, or of the 2 x 1 pixels rounded down. False when the picture is
// 1 x 1 or the sizes are wrong.
bool halvePicture(const std::vector<unsigned char>& in, int width, int height, int channels,
                  std::vector<unsigned char>* out);

constexpr bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The whole chain of a packed width x height picture of channels bytes per
// pixel, which becomes level 0. Sides that are not powers of two get level
// 0 alone: GL's builder rescales those first, and that is left to it. False
// (and an empty chain) for sizes that do not match the pixels.
bool buildMipmapChain(MipmapChain* out, std::vector<unsigned char> pixels, int width, int height, int channels);

// True when the chain goes all the way from level 0 to 1 x 1.
bool isCompleteChain(const MipmapChain& chain);

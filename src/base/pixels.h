#pragma once
// Pixels as the pictures travel through the program and the generator: a
// bitmap decodes to them, the texture loader takes them, the generator
// checks what it wrote against them.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// 24-bit RGB, top row first, each pixel red, green, blue, rows packed
// without padding.
struct RgbBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  Rgb8 at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// The same pixels, four bytes each, alpha 255.
inline std::vector<unsigned char> opaqueRgba(const RgbBitmap& bitmap) {
  const size_t count = static_cast<size_t>(bitmap.width) * bitmap.height;
  std::vector<unsigned char> rgba(count * 4, 255);
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) rgba[i * 4 + k] = bitmap.rgb[i * 3 + k];
  }
  return rgba;
}

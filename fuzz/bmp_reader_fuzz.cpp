// Any bytes through the BMP reader. Every rejection names its reason; what
// it accepts has one RGB triple per pixel, and an uncompressed picture's
// pixels are the bytes (or palette entries) it stores. Scaling has a target
// of its own (bitmap_scale_fuzz).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/bmp_reader.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The reader does the same for every pixel at any size, and its size limits
// are unit-tested; claims beyond 64 x 64 pixels would only slow the search
// down (a 256 x 256 picture takes a thousand times a small one).
bool claimsLargePicture(const uint8_t* data, size_t size) {
  if (size < 26) return false;
  const long long w = static_cast<int32_t>(le32(data + 18)), h = static_cast<int32_t>(le32(data + 22));
  return (w < 0 ? -w : w) * (h < 0 ? -h : h) > 64 * 64;
}

// An uncompressed picture as the reader must have decoded it.
void checkUncompressed(const uint8_t* data, const RgbBitmap& picture) {
  const uint8_t* ih = data + 14;
  const int bits = ih[14] | ih[15] << 8;
  const bool topDown = static_cast<int32_t>(le32(ih + 8)) < 0;
  const uint32_t used = le32(ih + 32);
  const uint32_t colours = used == 0 ? 256 : used;
  const uint8_t* palette = ih + le32(ih);
  const uint8_t* pixels = data + le32(data + 10);
  const size_t stride = (static_cast<size_t>(picture.width) * (bits / 8) + 3) & ~size_t{3};
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = pixels + stride * (topDown ? y : picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* got = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      uint8_t want[3] = {0, 0, 0};
      if (bits == 24) {
        want[0] = row[x * 3 + 2], want[1] = row[x * 3 + 1], want[2] = row[x * 3];
      } else if (row[x] < colours) {
        const uint8_t* e = palette + row[x] * 4;
        want[0] = e[2], want[1] = e[1], want[2] = e[0];
      }
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (claimsLargePicture(data, size)) return 0;
  RgbBitmap picture;
  std::string why;
  if (!readBmp(data, size, &picture, &why)) {
    if (why.empty()) __builtin_trap();
    if (picture.width != 0 || !picture.rgb.empty()) __builtin_trap();  // a rejection leaves nothing behind
    return 0;
  }
  if (picture.width <= 0 || picture.height <= 0) __builtin_trap();
  if (picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) __builtin_trap();
  if (le32(data + 30) == 0) checkUncompressed(data, picture);
  return 0;
}

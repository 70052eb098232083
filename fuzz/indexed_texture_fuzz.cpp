// Bytes through the indexed texture decoder: either as they come, or laid
// over a well-formed resource (so that the fuzzer starts past the header
// checks) and cut to a length of its choosing. Whatever the decoder accepts
// must lie inside the bytes given, and every output pixel must be the
// palette entry its index names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scenery/indexed_texture.h"

namespace {

// A well-formed side x side resource with a 48-byte picture header.
std::vector<uint8_t> wellFormed(int side) {
  size_t pixels = static_cast<size_t>(side) * side;
  std::vector<uint8_t> b(64 + pixels + 1024, 0);
  b[20] = 0x00;
  b[21] = 0x04;
  b[24] = static_cast<uint8_t>(pixels);
  b[25] = static_cast<uint8_t>(pixels >> 8);
  b[28] = 48;
  b[35] = 5;
  b[36] = static_cast<uint8_t>(side);
  b[38] = static_cast<uint8_t>(side);
  for (size_t i = 0; i < b.size() - 64; ++i) b[64 + i] = static_cast<uint8_t>(i * 31);
  return b;
}

void check(const uint8_t* data, size_t size) {
  int width = -1, height = -1;
  unsigned char* rgba = decodeIndexedTexture(data, size, &width, &height);
  if (!rgba) {
    if (width != -1 || height != -1) __builtin_trap();  // rejections leave the sizes alone
    return;
  }
  if (width <= 0 || height <= 0) __builtin_trap();
  size_t pixels = static_cast<size_t>(width) * height;
  size_t pixelsAt = 16 + (data[28] | data[29] << 8);
  size_t paletteAt = pixelsAt + pixels;
  if (paletteAt + 1024 > size) __builtin_trap();
  for (size_t i = 0; i < pixels; ++i) {
    if (std::memcmp(rgba + 4 * i, data + paletteAt + 4 * data[pixelsAt + i], 4) != 0) __builtin_trap();
  }
  std::free(rgba);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || !(data[0] & 1)) {
    check(data, size);
    return 0;
  }
  // data[1]: side 1..16; data[2]: bytes cut from the end; the rest overwrites
  // the resource from offset 16 on.
  std::vector<uint8_t> r = wellFormed(1 + data[1] % 16);
  for (size_t i = 3; i < size && 16 + i - 3 < r.size(); ++i) r[16 + i - 3] = data[i];
  size_t cut = data[2] < r.size() ? data[2] : r.size();
  r.resize(r.size() - cut);
  // An exact-length copy, so that a read past the end is caught.
  std::vector<uint8_t> exact(r.begin(), r.end());
  check(exact.data(), exact.size());
  return 0;
}

// Any bytes through the BMP reader, and whatever it accepts through the
// scaler, at a size that both shrinks and grows some axis.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/bmp_reader.h"

// Pictures the reader accepts can be as large as 64 M pixels; a run that
// fills one takes long enough to starve the search, so claims beyond the
// largest picture we ship are skipped (the limits are unit-tested).
static bool claimsHugePicture(const uint8_t* data, size_t size) {
  if (size < 26) return false;
  auto le32 = [&](size_t at) {
    return static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                static_cast<uint32_t>(data[at + 3]) << 24);
  };
  const long long w = le32(18), h = le32(22);
  return (w < 0 ? -w : w) * (h < 0 ? -h : h) > (1LL << 18);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (claimsHugePicture(data, size)) return 0;
  RgbBitmap picture;
  std::string why;
  if (!readBmp(data, size, &picture, &why)) {
    if (why.empty()) __builtin_trap();  // every rejection names its reason
    return 0;
  }
  if (picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) __builtin_trap();
  // Keep the scaler's work bounded for big accepted pictures.
  if (static_cast<long long>(picture.width) * picture.height <= 1 << 20) {
    RgbBitmap scaled;
    const int side = picture.width > 8 ? 8 : 16;
    if (!scaleBitmap(picture, side, side, &scaled)) __builtin_trap();
  }
  return 0;
}

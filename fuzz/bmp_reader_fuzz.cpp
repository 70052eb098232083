// sources: src/platform/posix/bmp_reader.cpp
// seeds: build/*/generated/win/overlay129.bmp build/*/generated/win/logo110.bmp
// Any bytes through the BMP reader, and whatever it accepts through the
// scaler, at a size that both shrinks and grows some axis.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedBitmap picture;
  std::string why;
  if (!readBmp(data, size, &picture, &why)) {
    if (why.empty()) __builtin_trap();  // every rejection names its reason
    return 0;
  }
  if (picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) __builtin_trap();
  // Keep the scaler's work bounded for big accepted pictures.
  if (static_cast<long long>(picture.width) * picture.height <= 1 << 20) {
    DecodedBitmap scaled;
    const int side = picture.width > 8 ? 8 : 16;
    if (!scaleBitmap(picture, side, side, &scaled)) __builtin_trap();
  }
  return 0;
}

// The scaler on its own: sizes from 0 to 24 on each axis, in and out (its
// taps depend on the ratio of the sizes, and larger pictures only slow the
// search down), pixels from the rest of the bytes. A size of 0 is refused and every other
// one accepted; the same size gives the same picture; every output channel
// lies between the smallest and the largest input value of that channel
// (area averaging and bilinear both only mix), so a one-colour picture stays
// that colour.
#include <cstddef>
#include <cstdint>

#include "platform/posix/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int inWidth = data[0] % 25, inHeight = data[1] % 25, outWidth = data[2] % 25, outHeight = data[3] % 25;
  RgbBitmap in;
  in.width = inWidth;
  in.height = inHeight;
  in.rgb.resize(static_cast<size_t>(inWidth) * inHeight * 3);
  // The bytes after the sizes, repeated as far as needed.
  for (size_t i = 0; i < in.rgb.size(); ++i) in.rgb[i] = size > 4 ? data[4 + i % (size - 4)] : 0;

  RgbBitmap out;
  const bool ok = scaleBitmap(in, outWidth, outHeight, &out);
  const bool valid = inWidth > 0 && inHeight > 0 && outWidth > 0 && outHeight > 0;
  if (ok != valid) __builtin_trap();
  if (!ok) return 0;
  if (out.width != outWidth || out.height != outHeight) __builtin_trap();
  if (out.rgb.size() != static_cast<size_t>(outWidth) * outHeight * 3) __builtin_trap();
  if (outWidth == inWidth && outHeight == inHeight && out.rgb != in.rgb) __builtin_trap();
  uint8_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (size_t i = 0; i < in.rgb.size(); ++i) {
    const uint8_t v = in.rgb[i];
    if (v < low[i % 3]) low[i % 3] = v;
    if (v > high[i % 3]) high[i % 3] = v;
  }
  for (size_t i = 0; i < out.rgb.size(); ++i) {
    if (out.rgb[i] < low[i % 3] || out.rgb[i] > high[i % 3]) __builtin_trap();
  }
  return 0;
}

/*
 * Halves packed 8-bit pictures and stacks the results into a mipmap chain. buildMipmapChain checks
 * the sizes, moves the caller's pixels in as level 0 and runs halvePicture on the newest level
 * until it refuses the 1 x 1 picture. halvePicture averages pairs of pixels along a side of 1;
 * otherwise it adds two rows into 16-bit sums, which halveSummed reduces along the row. No state
 * is kept between calls.
 */
#include "base/mipmaps.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// One output row from two input rows already summed column by column; the
// channel count fixed, so that the loop is unrolled.
template <int C>
void halveSummedRow(const uint16_t* sums, int nextWidth, unsigned char* out) {
  for (int x = 0; x < nextWidth; ++x) {
    const uint16_t* s = sums + static_cast<size_t>(x) * 2 * C;
    // Each sum is at most 510, so the total with the rounding 2 stays within 1022. Sums of 3 and 4
    // give (3 + 4 + 2) / 4 = 2, the mean 1.75 rounded to nearest.
    for (int k = 0; k < C; ++k) out[x * C + k] = static_cast<unsigned char>((s[k] + s[k + C] + 2) / 4);
  }
}

void halveSummed(const uint16_t* sums, int nextWidth, int channels, unsigned char* out) {
  switch (channels) {
    case 1:
      halveSummedRow<1>(sums, nextWidth, out);
      break;
    case 2:
      halveSummedRow<2>(sums, nextWidth, out);
      break;
    case 3:
      halveSummedRow<3>(sums, nextWidth, out);
      break;
    default:
      halveSummedRow<4>(sums, nextWidth, out);
      break;
  }
}

}  // namespace

bool halvePicture(const std::vector<unsigned char>& in, int width, int height, int channels,
                  std::vector<unsigned char>* out) {
  if (width < 1 || height < 1 || channels < 1 || channels > 4 || (width == 1 && height == 1)) return false;
  if (in.size() != static_cast<size_t>(width) * height * channels) return false;
  // An odd side loses its last column or row: a width of 5 gives 2, made from columns 0 to 3.
  const int nextWidth = width > 1 ? width / 2 : 1;
  const int nextHeight = height > 1 ? height / 2 : 1;
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  // out must not be the same vector as in, whose pixels are read only after this resize.
  out->resize(static_cast<size_t>(nextWidth) * nextHeight * channels);
  unsigned char* o = out->data();
  if (width == 1 || height == 1) {
    // Along a side of 1 the mean of the two pixels is rounded down, as GL's
    // builder rounds it, not to nearest as the 2 x 2 mean is.
    const size_t step = width > 1 ? static_cast<size_t>(channels) : rowBytes;
    const size_t count = static_cast<size_t>(nextWidth) * nextHeight;
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* s = in.data() + i * 2 * step;
      for (int k = 0; k < channels; ++k) *o++ = static_cast<unsigned char>((s[k] + s[k + step]) / 2);
    }
    return true;
  }
  // Two rows summed first, then pairs of pixels along the sum.
  std::vector<uint16_t> sums(rowBytes);
  for (int y = 0; y < nextHeight; ++y) {
    const unsigned char* a = in.data() + static_cast<size_t>(y) * 2 * rowBytes;
    const unsigned char* b = a + rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) sums[i] = static_cast<uint16_t>(a[i] + b[i]);
    halveSummed(sums.data(), nextWidth, channels, o + static_cast<size_t>(y) * nextWidth * channels);
  }
  return true;
}

bool buildMipmapChain(MipmapChain* out, std::vector<unsigned char> pixels, int width, int height, int channels) {
  out->channels = 0;
  out->levels.clear();
  if (width < 1 || height < 1 || channels < 1 || channels > 4) return false;
  if (pixels.size() != static_cast<size_t>(width) * height * channels) return false;
  out->channels = channels;
  out->levels.push_back(MipmapLevel{width, height, std::move(pixels)});
  if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) return true;
  for (;;) {
    // This reference points into levels, and push_back may move them, so next must take its sizes
    // from it first. An 8 x 2 picture goes on to 4 x 1, 2 x 1 and 1 x 1.
    const MipmapLevel& last = out->levels.back();
    MipmapLevel next;
    if (!halvePicture(last.pixels, last.width, last.height, channels, &next.pixels)) break;
    next.width = last.width > 1 ? last.width / 2 : 1;
    next.height = last.height > 1 ? last.height / 2 : 1;
    out->levels.push_back(std::move(next));
  }
  return true;
}

bool isCompleteChain(const MipmapChain& chain) {
  if (chain.levels.empty()) return false;
  const MipmapLevel& last = chain.levels.back();
  return last.width == 1 && last.height == 1;
}

#include "platform/web/mipmaps.h"

#include <cstddef>
#include <cstring>

bool packRows(const unsigned char* pixels, int width, int height, int channels, int alignment,
              std::vector<unsigned char>* out) {
  if (!pixels || width < 1 || height < 1 || channels < 1 || channels > 4) return false;
  if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) return false;
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  const size_t stride = (rowBytes + alignment - 1) / alignment * alignment;
  out->resize(rowBytes * height);
  for (int y = 0; y < height; ++y) std::memcpy(out->data() + y * rowBytes, pixels + y * stride, rowBytes);
  return true;
}

bool halvePicture(const std::vector<unsigned char>& in, int width, int height, int channels,
                  std::vector<unsigned char>* out) {
  if (width < 1 || height < 1 || channels < 1 || (width == 1 && height == 1)) return false;
  if (in.size() != static_cast<size_t>(width) * height * channels) return false;
  const int nextWidth = width > 1 ? width / 2 : 1;
  const int nextHeight = height > 1 ? height / 2 : 1;
  // Along a side of 1 the same pixel is taken twice, so a 2 x 1 mean comes
  // out of the same sum as a 2 x 2 one.
  const int dx = width > 1 ? 1 : 0;
  const int dy = height > 1 ? 1 : 0;
  out->resize(static_cast<size_t>(nextWidth) * nextHeight * channels);
  auto at = [&](int x, int y, int k) {
    return static_cast<int>(in[(static_cast<size_t>(y) * width + x) * channels + k]);
  };
  for (int y = 0; y < nextHeight; ++y) {
    for (int x = 0; x < nextWidth; ++x) {
      const int sx = x * 2, sy = y * 2;
      for (int k = 0; k < channels; ++k) {
        const int sum = at(sx, sy, k) + at(sx + dx, sy, k) + at(sx, sy + dy, k) + at(sx + dx, sy + dy, k);
        (*out)[(static_cast<size_t>(y) * nextWidth + x) * channels + k] = static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return true;
}

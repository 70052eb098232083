/*
 * Copies a picture's padded rows into one tightly packed buffer.
 */
#include "platform/web/mipmaps.h"

#include <cstddef>
#include <cstring>

bool packRows(const unsigned char* pixels, int width, int height, int channels, int alignment,
              std::vector<unsigned char>* out) {
  if (!pixels || width < 1 || height < 1 || channels < 1 || channels > 4) return false;
  if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) return false;
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  // Rounds up to the alignment: 3 pixels of 3 channels at alignment 4 give 9 bytes a row and a
  // stride of 12, so 3 are skipped.
  const size_t stride = (rowBytes + alignment - 1) / alignment * alignment;
  out->resize(rowBytes * height);
  for (int y = 0; y < height; ++y) std::memcpy(out->data() + y * rowBytes, pixels + y * stride, rowBytes);
  return true;
}

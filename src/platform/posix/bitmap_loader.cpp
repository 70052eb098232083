/*
 * Finds an embedded bitmap by its id, decodes it and delivers it at its own size or scaled to the
 * one asked for; a failing step returns false.
 */
#include "platform/posix/bitmap_loader.h"

#include <string>
#include <utility>

#include "platform/posix/bmp_reader.h"
#include "platform/posix/resources.h"

bool loadEmbeddedBitmap(int32_t id, int width, int height, BitmapPixels* out) {
  // Zero for both sides asks for the decoded size; zero for just one is refused.
  if (width < 0 || height < 0 || (width == 0) != (height == 0)) return false;
  const unsigned char* data = nullptr;
  size_t length = 0;
  if (!findEmbeddedResource("Bitmap", id, &data, &length)) return false;
  RgbBitmap decoded;
  std::string why;
  if (!readBmp(data, length, &decoded, &why)) return false;
  if (width == 0 || (decoded.width == width && decoded.height == height)) {
    *out = std::move(decoded);
    return true;
  }
  return scaleBitmap(decoded, width, height, out);
}

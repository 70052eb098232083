/*
 * Expands a texture of one-byte palette indices into RGBA pixels. The header fields are read first
 * and checked against each other and against the length; only then is memory allocated and each
 * index replaced by its four-byte palette entry. The pixels follow the headers, and the palette
 * follows the pixels.
 */
#include "scenery/indexed_texture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters. The casts keep a
// high byte of 128 or more from being shifted into the sign of an int.
uint32_t readLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint32_t readLe16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// Layout of an indexed texture resource.
constexpr size_t FILE_HEADER_SIZE = 16;
constexpr size_t PALETTE_SIZE_AT = 20;
constexpr size_t PIXEL_DATA_SIZE_AT = 24;
constexpr size_t PICTURE_HEADER_SIZE_AT = 28;
constexpr size_t IMAGE_TYPE_AT = 35;
constexpr size_t WIDTH_AT = 36;
constexpr size_t HEIGHT_AT = 38;
constexpr size_t MINIMUM_HEADERS = 64;  // file header and a 48-byte picture header
constexpr uint32_t MINIMUM_PICTURE_HEADER = 48;
constexpr uint32_t PALETTE_BYTES = 1024;  // 256 colours of 4 bytes
constexpr uint32_t INDEXED_8BIT = 5;

}  // namespace

unsigned char* decodeIndexedTexture(const unsigned char* bytes, size_t length, int* width, int* height) {
  // The fixed fields end at byte 39, so this one test covers all the header reads below.
  if (!bytes || length < MINIMUM_HEADERS) return nullptr;
  uint32_t paletteSize = readLe32(bytes + PALETTE_SIZE_AT);
  uint32_t pixelDataSize = readLe32(bytes + PIXEL_DATA_SIZE_AT);
  uint32_t pictureHeaderSize = readLe16(bytes + PICTURE_HEADER_SIZE_AT);
  uint32_t imageType = bytes[IMAGE_TYPE_AT];
  uint32_t w = readLe16(bytes + WIDTH_AT);
  uint32_t h = readLe16(bytes + HEIGHT_AT);

  if (paletteSize == 0) return nullptr;
  if (imageType != INDEXED_8BIT) return nullptr;
  if (paletteSize != PALETTE_BYTES) return nullptr;

  if (pictureHeaderSize < MINIMUM_PICTURE_HEADER) return nullptr;
  if (w == 0 || h == 0) return nullptr;
  // Every pixel must have its index byte and every index byte its pixel.
  uint64_t pixelCount = static_cast<uint64_t>(w) * h;
  if (pixelDataSize != pixelCount) return nullptr;
  uint64_t pixelsAt = FILE_HEADER_SIZE + pictureHeaderSize;
  // For 256 x 128 pixels and a 48-byte picture header, pixels start at 64 and the palette at
  // 32832, so length must be at least 33856.
  uint64_t paletteAt = pixelsAt + pixelDataSize;
  if (paletteAt + PALETTE_BYTES > length) return nullptr;

  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixelCount) * 4));
  if (!rgba) return nullptr;
  const unsigned char* pixels = bytes + pixelsAt;
  const unsigned char* palette = bytes + paletteAt;
  // An index is at most 255, so the copy stays within the 1024 palette bytes.
  for (uint64_t i = 0; i < pixelCount; ++i) std::memcpy(rgba + i * 4, palette + 4 * pixels[i], 4);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return rgba;
}

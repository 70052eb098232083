#include "scenery/textures.h"

#include "base/gl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/trace.h"
#include "character/catalogue.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"

const int32_t sceneryBitmapIds[3][SCENERY_TEXTURE_COUNT] = {
    {120, 121, 122, 123, 129},
    {120, 121, 122, 123, 129},
    {120, 121, 122, 123, 129},
};

int bitmapTextureSize(int m) {
  if (m < 1) return 0;
  // The 0.01 makes exact powers of two come out exact and lifts an m just
  // below a power of two up to it.
  int k = static_cast<int>(std::floor(std::log(static_cast<double>(m)) / std::log(2.0) + 0.01));
  if (k > 30) k = 30;
  return static_cast<int>(std::pow(2.0, k));
}

namespace {

// Hands rows of any width to GL: RGB rows narrower than 4 pixels are not
// 4-byte aligned, which GL's default unpacking assumes.
void buildMipmaps(GLint components, int width, int height, GLenum format, const unsigned char* pixels,
                  int bytesPerPixel) {
  GLint alignment = 4;
  bool aligned = (width * bytesPerPixel) % 4 == 0;
  if (!aligned) {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, pixels);
  if (!aligned) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void newTexture(uint32_t* name, GLint wrap) {
  GLuint made = 0;
  glGenTextures(1, &made);
  *name = made;
  glBindTexture(GL_TEXTURE_2D, made);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The minifying filter keeps GL's initial GL_NEAREST_MIPMAP_LINEAR, so the
  // mipmaps serve whenever a picture is drawn smaller.
}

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
constexpr size_t MINIMUM_HEADERS = 64;       // file header and a 48-byte picture header
constexpr uint32_t MINIMUM_PICTURE_HEADER = 48;
constexpr uint32_t PALETTE_BYTES = 1024;     // 256 colours of 4 bytes
constexpr uint32_t INDEXED_8BIT = 5;

}  // namespace

bool loadBitmapTexture(int32_t id, uint32_t* name) {
  BitmapPixels natural;
  if (!loadPlatformBitmap(id, 0, 0, &natural)) return false;
  int m = natural.width < natural.height ? natural.width : natural.height;
  int s = bitmapTextureSize(m);
  if (s < 1) return false;
  natural = BitmapPixels();

  BitmapPixels square;
  // The loader stretches a picture that is not square; it never crops.
  if (!loadPlatformBitmap(id, s, s, &square)) return false;
  if (square.width != s || square.height != s || square.rgb.size() < static_cast<size_t>(s) * s * 3) return false;

  newTexture(name, GL_CLAMP);
  buildMipmaps(GL_RGB, s, s, GL_RGB, square.rgb.data(), 3);
  return true;
}

unsigned char* decodeIndexedTexture(const unsigned char* bytes, size_t length, int* width, int* height) {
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
  uint64_t paletteAt = pixelsAt + pixelDataSize;
  if (paletteAt + PALETTE_BYTES > length) return nullptr;

  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixelCount) * 4));
  if (!rgba) return nullptr;
  const unsigned char* pixels = bytes + pixelsAt;
  const unsigned char* palette = bytes + paletteAt;
  for (uint64_t i = 0; i < pixelCount; ++i) std::memcpy(rgba + i * 4, palette + 4 * pixels[i], 4);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return rgba;
}

void loadCharacterTexture(uint32_t* name) {
  int32_t id;
  switch (sceneState.selchara) {
    case 1: id = TEXTURE_RESOURCE_BOY; break;
    case 2: id = TEXTURE_RESOURCE_GIRL; break;
    default: return;
  }
  const unsigned char* bytes = nullptr;
  size_t length = 0;
  int width = 0, height = 0;
  unsigned char* rgba = nullptr;
  if (findPlatformResource("Texture", id, &bytes, &length)) rgba = decodeIndexedTexture(bytes, length, &width, &height);
  if (!rgba) {
    trace("texture resource load error\n");
    return;
  }
  newTexture(name, GL_REPEAT);
  buildMipmaps(GL_RGBA, width, height, GL_RGBA, rgba, 4);
  std::free(rgba);
}

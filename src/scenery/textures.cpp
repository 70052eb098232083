#include "scenery/textures.h"

#include "base/gl.h"

#include <cmath>
#include <cstdlib>
#include <utility>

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

}  // namespace

bool loadBitmapTexture(int32_t id, uint32_t* name) {
  BitmapPixels natural;
  if (!loadPlatformBitmap(id, 0, 0, &natural)) return false;
  int m = natural.width < natural.height ? natural.width : natural.height;
  int s = bitmapTextureSize(m);
  if (s < 1) return false;

  BitmapPixels square;
  if (natural.width == s && natural.height == s) {
    // Already the texture's size: loading it at that size gives it again.
    square = std::move(natural);
  } else {
    natural = BitmapPixels();
    // The loader stretches a picture that is not square; it never crops.
    if (!loadPlatformBitmap(id, s, s, &square)) return false;
  }
  if (square.width != s || square.height != s || square.rgb.size() < static_cast<size_t>(s) * s * 3) return false;

  newTexture(name, GL_CLAMP);
  buildMipmaps(GL_RGB, s, s, GL_RGB, square.rgb.data(), 3);
  return true;
}

void loadCharacterTexture(uint32_t* name) {
  // Row 0 is no character and has no texture.
  const int32_t selchara = sceneState.selchara;
  if (selchara < 1 || selchara >= CHARACTER_COUNT) return;
  const int32_t id = characterCatalogue[selchara].textureResource;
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

#include "scenery/textures.h"

#include "base/gl.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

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

// gluBuild2DMipmaps with rows of any width: RGB rows narrower than 4 pixels
// are not 4-byte aligned, which GL's default unpacking assumes.
void buildMipmapsWithGlu(GLint components, int width, int height, GLenum format, const unsigned char* pixels,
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

void uploadMipmaps(const MipmapChain& chain, int components, unsigned format) {
  if (chain.levels.empty()) return;
  const MipmapLevel& top = chain.levels[0];
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // GLU rescales a picture whose sides are not powers of two or too large
  // for GL; only its box-filtered halvings are ours to make.
  if (!isCompleteChain(chain) || top.width > maxSize || top.height > maxSize) {
    buildMipmapsWithGlu(components, top.width, top.height, format, top.pixels.data(), chain.channels);
    return;
  }
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t n = 0; n < chain.levels.size(); ++n) {
    const MipmapLevel& level = chain.levels[n];
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n), components, level.width, level.height, 0, format,
                 GL_UNSIGNED_BYTE, level.pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void preparePicture(PreparedPicture* out, int32_t id, bool allLevels) {
  *out = PreparedPicture{};
  BitmapPixels natural;
  if (!loadPlatformBitmap(id, 0, 0, &natural)) return;
  int m = natural.width < natural.height ? natural.width : natural.height;
  int s = bitmapTextureSize(m);
  if (s < 1) return;

  BitmapPixels square;
  if (natural.width == s && natural.height == s) {
    // Already the texture's size: loading it at that size gives it again.
    square = std::move(natural);
  } else {
    natural = BitmapPixels();
    // The loader stretches a picture that is not square; it never crops.
    if (!loadPlatformBitmap(id, s, s, &square)) return;
  }
  if (square.width != s || square.height != s || square.rgb.size() < static_cast<size_t>(s) * s * 3) return;
  square.rgb.resize(static_cast<size_t>(s) * s * 3);
  if (allLevels) {
    out->loaded = buildMipmapChain(&out->mipmaps, std::move(square.rgb), s, s, 3);
    return;
  }
  out->mipmaps.channels = 3;
  out->mipmaps.levels.push_back(MipmapLevel{s, s, std::move(square.rgb)});
  out->loaded = true;
}

bool loadBitmapTexture(int32_t id, uint32_t* name) {
  PreparedPicture picture;
  preparePicture(&picture, id, false);
  if (!picture.loaded) return false;
  newTexture(name, GL_CLAMP);
  // The GL utility library builds the levels: the texture is the one its
  // filter makes on this platform, whichever library that is.
  const MipmapLevel& top = picture.mipmaps.levels[0];
  buildMipmapsWithGlu(GL_RGB, top.width, top.height, GL_RGB, top.pixels.data(), 3);
  return true;
}

void loadCharacterTexture(uint32_t* name) {
  // Row 0 is no character and has no texture.
  const int32_t character = sceneState.settings.characterType;
  if (character != CHARACTER_BOY && character != CHARACTER_GIRL) return;
  const int32_t id = characterCatalogue[character].textureResource;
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
  buildMipmapsWithGlu(GL_RGBA, width, height, GL_RGBA, rgba, 4);
  std::free(rgba);
}

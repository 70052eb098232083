// Our mipmap levels against the GL utility library's on real Mesa: every
// level of every texture, byte for byte, for the shipped pictures and for
// sizes that reach the builder's corners.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mipmaps.h"
#include "character/catalogue.h"
#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"
#include "scenery/textures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One mipmap level as GL returns it, pixels tightly packed. The internal format is kept so that
// two chains with equal bytes but different storage still count as different.
struct Level {
  // The zeros matter: readLevels stops on a zero size, also when GL rejects the level number and
  // leaves these fields unwritten.
  GLint width = 0, height = 0, internalFormat = 0;
  Bytes pixels;
};

// Every level the bound texture holds, as GL gives it back.
std::vector<Level> readLevels(GLenum format, int channels) {
  std::vector<Level> levels;
  // Rows are stored without padding. At the usual alignment of 4 a 2x2 RGB level would take 8
  // bytes a row instead of 6 and run past its 12-byte buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLint n = 0;; ++n) {
    Level level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &level.height);
    // A level that was never defined reports size zero, which ends the chain. A complete 16x4
    // texture gives 16x4, 8x2, 4x1, 2x1 and 1x1, so five levels.
    if (level.width == 0 || level.height == 0) break;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_INTERNAL_FORMAT, &level.internalFormat);
    level.pixels.resize(static_cast<size_t>(level.width) * level.height * channels);
    glGetTexImage(GL_TEXTURE_2D, n, format, GL_UNSIGNED_BYTE, level.pixels.data());
    levels.push_back(std::move(level));
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return levels;
}

void expectSameLevels(const std::vector<Level>& ours, const std::vector<Level>& glu) {
  // Fatal, because the loop indexes both lists by the length of the first.
  ASSERT_EQ(ours.size(), glu.size());
  for (size_t n = 0; n < ours.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ours[n].width, glu[n].width);
    EXPECT_EQ(ours[n].height, glu[n].height);
    EXPECT_EQ(ours[n].internalFormat, glu[n].internalFormat);
    // Comparing inside EXPECT_TRUE makes a failure print the level number instead of two long byte
    // arrays.
    EXPECT_TRUE(ours[n].pixels == glu[n].pixels) << "level " << n << " differs";
  }
}

// Noise that makes every rounding of the box filter show.
Bytes noise(int width, int height, int channels, unsigned seed) {
  Bytes b(static_cast<size_t>(width) * height * channels);
  for (unsigned char& v : b) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after a few steps. Seed 1
    // steps to 1103527590, whose first byte comes out as 198; the same seed gives the same picture
    // on every run.
    v = static_cast<unsigned char>(seed >> 16);
  }
  return b;
}

class MipmapsGl : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(gl.open(16, 16, &why)) << why;
    saved = platformServices();
  }
  void TearDown() override {
    // The services and the scene state are global and outlive the fixture, so both are put back
    // for the tests that follow.
    installPlatformServices(saved);
    sceneState = SceneState{};
  }

  // The levels GLU builds from the packed picture, and the ones built from
  // our chain of it; the unpacking alignment must come back as it was.
  void compareWithGlu(const Bytes& pixels, int width, int height, int channels) {
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    GLuint names[2] = {};
    glGenTextures(2, names);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    // The picture is packed, so GLU must read it at alignment 1. The 4 is restored before our
    // upload runs, which makes the check after uploadMipmaps a test of that function alone.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Reads whatever texture is bound, so it has to run before the second name is bound.
    const std::vector<Level> glu = readLevels(format, channels);

    // A texture of its own, so a level our upload failed to set cannot be filled in by one GLU
    // left behind.
    glBindTexture(GL_TEXTURE_2D, names[1]);
    MipmapChain chain;
    ASSERT_TRUE(buildMipmapChain(&chain, pixels, width, height, channels));
    uploadMipmaps(chain, static_cast<int>(format), format);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    const std::vector<Level> ours = readLevels(format, channels);
    expectSameLevels(ours, glu);
    glDeleteTextures(2, names);
  }

  OffscreenGl gl;
  PlatformServices saved;
};

TEST_F(MipmapsGl, ShippedPicturesGiveGlusLevels) {
  installPosixPlatformServices();
  for (int32_t id : sceneryBitmapIds[0]) {
    SCOPED_TRACE(id);
    PreparedPicture picture;
    preparePicture(&picture, id, true);
    ASSERT_TRUE(picture.loaded);
    const MipmapLevel& top = picture.mipmaps.levels[0];
    compareWithGlu(top.pixels, top.width, top.height, 3);
  }
  for (int character = CHARACTER_BOY; character < CHARACTER_COUNT; ++character) {
    SCOPED_TRACE(character);
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    ASSERT_TRUE(findPlatformResource("Texture", characterCatalogue[character].textureResource, &bytes, &length));
    int width = 0, height = 0;
    unsigned char* rgba = decodeIndexedTexture(bytes, length, &width, &height);
    ASSERT_NE(rgba, nullptr);
    const Bytes pixels(rgba, rgba + static_cast<size_t>(width) * height * 4);
    std::free(rgba);
    compareWithGlu(pixels, width, height, 4);
  }
}

TEST_F(MipmapsGl, OddSizesGiveGlusLevels) {
  struct Case {
    int width, height, channels;
  };
  // Once a side reaches 1 it stays there and only the other halves: 1x8 goes on to 1x4, 1x2 and
  // 1x1.
  const Case cases[] = {
      {1, 1, 3},
      {2, 2, 3},
      {2, 1, 3},
      {1, 8, 3},
      {16, 4, 3},
      {4, 64, 3},
      {256, 2, 3},
      {1, 2, 4},
      {8, 1, 4},
      {32, 8, 4},
      {128, 128, 4},
      // Not powers of two: GLU rescales, and our upload hands those to it.
      {3, 5, 3},
      {640, 480, 3},
      {12, 8, 4},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
    // Each case gets its own seed, counted from 1, so sizes differ in content too but repeat from
    // run to run.
    compareWithGlu(noise(c.width, c.height, c.channels, seed++), c.width, c.height, c.channels);
  }
}

}  // namespace

// Textures, the slideshow and the overlay on real Mesa: pixels and GL state.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/offscreen.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "scenery/textures.h"
#include "shell/scene.h"

namespace {

// Pictures made to order: each id a small recipe, so a test can tell from a
// pixel which picture and which part of it is drawn.
struct Request {
  int32_t id, width, height;
};
// A log of each loader call, with the size asked for, lets a test check how often and in what
// sizes a picture was fetched.
std::vector<Request> requests;

// Bytes are laid out top row first, three to a pixel, with no padding between rows. The shade is a
// plain function pointer, so a recipe can't capture anything and has to work from its arguments
// alone.
void fill(BitmapPixels* out, int w, int h, unsigned char (*shade)(int x, int y, int w, int h, int c)) {
  out->width = w;
  out->height = h;
  out->rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) out->rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = shade(x, y, w, h, c);
}

bool pictureLoader(int32_t id, int width, int height, BitmapPixels* out) {
  // The call is logged before the id is looked at, so refused pictures count too.
  requests.push_back({id, width, height});
  switch (id) {
    case 1:  // 8 x 8: top half red, bottom half blue
      fill(out, width ? width : 8, height ? height : 8, [](int, int y, int, int h, int c) -> unsigned char {
        bool top = y < h / 2;
        return static_cast<unsigned char>((top && c == 0) || (!top && c == 2) ? 255 : 0);
      });
      return true;
    case 2:  // 640 x 480, plain
      fill(out, width ? width : 640, height ? height : 480,
           [](int, int, int, int, int) -> unsigned char { return 90; });
      return true;
    case 3:  // 2 x 3: rows narrower than 4 bytes
      fill(out, width ? width : 2, height ? height : 3,
           [](int, int, int, int, int c) -> unsigned char { return static_cast<unsigned char>(c == 1 ? 255 : 0); });
      return true;
    case 200:  // solid grey 200
    case 100:  // solid grey 100
      fill(out, width ? width : 16, height ? height : 16, [](int, int, int, int, int) -> unsigned char { return 0; });
      // The recipe above can't see the id, so it fills with zero and sets only the size; this then
      // writes the id into every byte as the grey.
      std::memset(out->rgb.data(), id, out->rgb.size());
      return true;
    case 129:  // the overlay picture: white, grey 128 and black columns
      fill(out, width ? width : 256, height ? height : 256, [](int x, int, int w, int, int) -> unsigned char {
        // At 256 wide, columns 0 to 127 are white, 128 to 191 are grey 128 and 192 to 255 are
        // black.
        return static_cast<unsigned char>(x < w / 2 ? 255 : x < 3 * w / 4 ? 128 : 0);
      });
      return true;
    default:
      return false;
  }
}

// An indexed texture resource: 4 x 4, index = x + 4y, palette entry n =
// (n, 255 - n, 7n, alpha n * 16), and entry 1 with alpha 128.
std::vector<unsigned char> indexedTexture() {
  // The pixels start at 64 and the palette at 64 + 16 = 80, for 1104 bytes in all.
  std::vector<unsigned char> b(64 + 16 + 1024, 0);
  // Writes the lowest n bytes of a value, least significant first, so 1024 over four bytes becomes
  // 00 04 00 00.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(16, 48 + 16 + 1024, 4);
  put(20, 1024, 4);
  put(24, 16, 4);
  put(28, 48, 2);
  put(30, 256, 2);
  b[34] = 3;
  b[35] = 5;
  put(36, 4, 2);
  put(38, 4, 2);
  // The indices run backwards: the first pixel uses palette entry 15 and the last entry 0. A
  // loader that took position for index would give visibly different colours.
  for (int i = 0; i < 16; ++i) b[64 + i] = static_cast<unsigned char>(15 - i);
  for (int n = 0; n < 256; ++n) {
    unsigned char* e = &b[80 + 4 * n];
    e[0] = static_cast<unsigned char>(n);
    e[1] = static_cast<unsigned char>(255 - n);
    // The products are cut to a byte, which affects entries beyond those the 16 pixels use: entry
    // 15 gives 105 here and an alpha of 240. Entry 1 has alpha 128 instead of 16, so an alpha
    // worked out from the index alone would be caught.
    e[2] = static_cast<unsigned char>(7 * n);
    e[3] = static_cast<unsigned char>(n == 1 ? 128 : n * 16);
  }
  return b;
}

std::vector<unsigned char> textureBytes;
bool textureLookup(const char* type, int32_t id, const unsigned char** data, size_t* length) {
  if (std::strcmp(type, "Texture") != 0 || (id != 134 && id != 131)) return false;
  *data = textureBytes.data();
  *length = textureBytes.size();
  return true;
}

class SceneryGl : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(gl.open(W, H, &why)) << why;
    saved = platformServices();
    PlatformServices s;
    s.loadBitmap = pictureLoader;
    s.findResource = textureLookup;
    installPlatformServices(s);
    textureBytes = indexedTexture();
    requests.clear();
    // The scene, slideshow and overlay records are global, so they are reset here to keep one
    // test's textures and countdowns out of the next.
    sceneState = SceneState{};
    resetSlideshow();
    resetOverlay();
    setupView(W, H);
    // With depth testing off, a later quad covers or blends with an earlier one by drawing order
    // alone.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    setPixelView();
  }
  void TearDown() override {
    installPlatformServices(saved);
    sceneState = SceneState{};
  }
  // Red, green, blue and alpha of the pixel x from the left, y from the top.
  const unsigned char* at(int x, int y) {
    // Every call reads the frame again into the same member, so a pointer from an earlier call is
    // no longer valid after the next one. Use its values before calling again.
    pixels = gl.readRgba();
    return &pixels[(static_cast<size_t>(y) * W + x) * 4];
  }
  GLuint texture(int32_t id) {
    uint32_t name = 0;
    // A failed load is recorded but doesn't stop the test; the name stays 0, which callers can
    // check.
    EXPECT_TRUE(loadBitmapTexture(id, &name));
    return name;
  }

  static constexpr int W = 128, H = 96;
  OffscreenGl gl;
  PlatformServices saved;
  std::vector<unsigned char> pixels;
};

TEST_F(SceneryGl, QuadYIsMeasuredDownward) {
  // y = -H/2 puts the top edge at the top of the window: the top half.
  drawTexturedQuad(RectF{-W / 2.0f, -H / 2.0f, W, H / 2.0f}, RectF{0, 0, 1, 1}, 1.0f);
  // The window is 96 high, so the quad ends at row 48; rows 46 and 50 lie just to either side of
  // that edge.
  EXPECT_EQ(at(10, 5)[0], 255);
  EXPECT_EQ(at(10, H / 2 - 2)[0], 255);
  EXPECT_EQ(at(10, H / 2 + 2)[0], 0);
  EXPECT_EQ(at(W - 3, H - 3)[0], 0);
  // One pixel per unit: a 10 x 6 quad at (5, 7) from the centre.
  glClear(GL_COLOR_BUFFER_BIT);
  drawTexturedQuad(RectF{5, 7, 10, 6}, RectF{0, 0, 1, 1}, 1.0f);
  int count = 0;
  pixels = gl.readRgba();
  for (int i = 0; i < W * H; ++i) count += pixels[4 * i] == 255;
  // An exact 10 * 6 = 60 lit pixels shows that the quad is neither scaled nor spread over a
  // neighbouring row or column.
  EXPECT_EQ(count, 60);
  // The origin is the window's centre, (64, 48), so the quad's first pixel is (69, 55). The pixels
  // one to the left and one above must stay dark.
  EXPECT_EQ(at(W / 2 + 5, H / 2 + 7)[0], 255);
  EXPECT_EQ(at(W / 2 + 4, H / 2 + 7)[0], 0);
  EXPECT_EQ(at(W / 2 + 5, H / 2 + 6)[0], 0);
}

TEST_F(SceneryGl, QuadLeavesItsColour) {
  drawTexturedQuad(RectF{0, 0, 4, 4}, RectF{0, 0, 1, 1}, 0.25f);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(colour[3], 0.25f);
}

TEST_F(SceneryGl, BitmapTextureTopRowFirstWithItsParameters) {
  GLuint name = texture(1);
  ASSERT_NE(name, 0u);
  // Loading leaves the new texture bound, and the parameter queries below rely on that because
  // they ask about whatever is bound.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), name);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
  EXPECT_EQ(value, GL_LINEAR);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
  EXPECT_EQ(value, GL_NEAREST_MIPMAP_LINEAR);  // left as GL starts it
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
  EXPECT_EQ(value, GL_CLAMP);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
  EXPECT_EQ(value, GL_CLAMP);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  EXPECT_EQ(value, GL_MODULATE);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 8);
  // The widths go 8, 4, 2, 1, so level 3 is the last. The minifying filter reads mipmaps, and GL
  // treats a texture with levels missing as if texturing were off.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 1);  // the whole mipmap chain

  glEnable(GL_TEXTURE_2D);
  drawTexturedQuad(RectF{-W / 2.0f, -H / 2.0f, W, H}, RectF{0, 0, 1, 1}, 1.0f);
  // A quarter in from the edges, clear of the clamp border and the middle.
  const unsigned char* top = at(W / 2, H / 4);
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[2], 0);
  const unsigned char* bottom = at(W / 2, 3 * H / 4);
  EXPECT_EQ(bottom[0], 0);
  EXPECT_EQ(bottom[2], 255);
}

TEST_F(SceneryGl, BitmapTextureSizeFromTheSmallerSide) {
  struct Case {
    int32_t id;
    int size;
    size_t requests;  // a picture of the texture's size is loaded once
  };
  // The side is the largest power of two that fits the smaller side: 480 gives 256 rather than
  // 512, and 8 stays 8. Only the first picture then has to be asked for again, at 256 x 256.
  for (const Case c : {Case{2, 256, 2}, Case{1, 8, 1}}) {
    SCOPED_TRACE(c.id);
    // The log is shared by both cases and the loads before them, so it must be empty for the count
    // and for the first entry to mean this picture.
    requests.clear();
    GLuint name = texture(c.id);
    ASSERT_NE(name, 0u);
    ASSERT_EQ(requests.size(), c.requests);
    EXPECT_EQ(requests[0].width, 0);  // natural size first
    if (c.requests == 2) {
      EXPECT_EQ(requests[1].width, c.size);
      EXPECT_EQ(requests[1].height, c.size);
    }
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, c.size);
    EXPECT_EQ(h, c.size);
  }
}

TEST_F(SceneryGl, TinyBitmapRowsArriveUnpadded) {
  GLuint name = texture(3);  // 2 x 3 gives a 2 x 2 texture of 6-byte rows
  ASSERT_NE(name, 0u);
  std::vector<unsigned char> rgb(2 * 2 * 3, 7);
  // Reading back needs unpadded rows as well. With the default alignment of 4, the second 6-byte
  // row would start at byte 8 and run to 14, past the end of this 12-byte buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  // Pure green in all four pixels shows the upload stepped by 6 bytes. A step of 8 would start the
  // second row two bytes late and shift its channels.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rgb[3 * i + 0], 0) << i;
    EXPECT_EQ(rgb[3 * i + 1], 255) << i;
  }
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);  // put back
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

TEST_F(SceneryGl, CharacterTextureKeepsPaletteAndAlpha) {
  sceneState.settings.characterType = 2;
  uint32_t name = 0;
  loadCharacterTexture(&name);
  ASSERT_NE(name, 0u);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
  EXPECT_EQ(value, GL_REPEAT);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
  EXPECT_EQ(value, GL_LINEAR);
  std::vector<unsigned char> rgba(4 * 4 * 4, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int i = 0; i < 16; ++i) {
    int n = 15 - i;
    SCOPED_TRACE(i);
    EXPECT_EQ(rgba[4 * i + 0], n);
    EXPECT_EQ(rgba[4 * i + 1], 255 - n);
    EXPECT_EQ(rgba[4 * i + 2], 7 * n);
    EXPECT_EQ(rgba[4 * i + 3], n == 1 ? 128 : n * 16);
  }
}

TEST_F(SceneryGl, CrossFadeMixesNewWithOldSquared) {
  sceneState.windowWidth = W;
  sceneState.windowHeight = H;
  sceneState.settings.adjustBG = 1;
  sceneState.settings.crossFade = 1;
  sceneState.settings.bgSpeed = 25;
  sceneState.sceneryTextures[0] = texture(200);
  sceneState.sceneryTextures[1] = texture(100);
  glEnable(GL_TEXTURE_2D);
  // Ticks 1, 5, 10 and 20 of the fade: f = 0.95, 0.75, 0.5, 0.
  const struct {
    int tick;
    double f;
  } cases[] = {{1, 0.95}, {5, 0.75}, {10, 0.5}, {20, 0.0}};
  int tick = 0;
  for (const auto& c : cases) {
    while (tick < c.tick) {
      glClear(GL_COLOR_BUFFER_BIT);
      drawBackground();
      ++tick;
    }
    double expected = 100 * (1 - c.f) + 200 * c.f * c.f;
    EXPECT_NEAR(at(W / 2, H / 2)[0], expected, 1.5) << "tick " << c.tick;
  }
  GLboolean blend = glIsEnabled(GL_BLEND);
  EXPECT_FALSE(blend);
}

TEST_F(SceneryGl, BackgroundStepLeavesBlendOffAndWhite) {
  sceneState.windowWidth = W;
  sceneState.windowHeight = H;
  sceneState.settings.bgSpeed = 1;
  for (int i = 0; i < 4; ++i) sceneState.sceneryTextures[i] = texture(100);
  glEnable(GL_TEXTURE_2D);
  for (int crossFade = 0; crossFade <= 1; ++crossFade) {
    SCOPED_TRACE(crossFade);
    sceneState.settings.crossFade = crossFade;
    resetSlideshow();
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    drawBackground();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float c : colour) EXPECT_FLOAT_EQ(c, 1.0f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), sceneState.sceneryTextures[1]);
  }
}

TEST_F(SceneryGl, UnfittedBackgroundIsFourByThree) {
  // 128 x 96 is 4:3 already; 128 x 72 (16:9) leaves bands of 16 at the sides.
  gl.close();
  std::string why;
  ASSERT_TRUE(gl.open(128, 72, &why)) << why;
  setupView(128, 72);
  glDisable(GL_DEPTH_TEST);
  setPixelView();
  sceneState.settings.bgSpeed = 25;
  for (int fit = 0; fit <= 1; ++fit) {
    SCOPED_TRACE(fit);
    sceneState.settings.adjustBG = fit;
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);  // plain white quads
    drawBackground();
    pixels = gl.readRgba();
    auto red = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * 128 + x) * 4]; };
    EXPECT_EQ(red(64, 36), 255);
    EXPECT_EQ(red(17, 36), 255);
    EXPECT_EQ(red(14, 36), fit ? 255 : 0);
    EXPECT_EQ(red(113, 36), fit ? 255 : 0);
    EXPECT_EQ(red(110, 36), 255);
  }
}

TEST_F(SceneryGl, OverlayLeavesBlackUntouched) {
  gl.close();
  std::string why;
  ASSERT_TRUE(gl.open(512, 256, &why)) << why;
  setupView(512, 256);
  glDisable(GL_DEPTH_TEST);
  sceneState.windowWidth = 512;
  sceneState.windowHeight = 256;
  sceneState.sceneryTextures[4] = texture(129);
  // A mid grey frame lets the test tell a pixel left alone from one painted black.
  glClearColor(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  setPixelView();
  glEnable(GL_TEXTURE_2D);
  drawLogoOverlay();
  ASSERT_EQ(overlayState.shownSlot, OVERLAY_LOGO);
  const RectF& slot = overlayState.slotScreen[OVERLAY_LOGO];
  // Window pixel of a slot point: x from the left, y from the top.
  int left = static_cast<int>(slot.x) + 256;
  // Slot positions count from the window's centre, so half of the 512 x 256 window is added to get
  // pixels from the top left.
  int top = static_cast<int>(slot.y) + 128;
  pixels = gl.readRgba();
  auto red = [&](int x, int y) { return static_cast<int>(pixels[(static_cast<size_t>(y) * 512 + x) * 4]); };
  int y = top + 60;
  EXPECT_EQ(red(left + 40, y), 255);                                  // white lettering comes out white
  // The blend gives s + d * (1 - s / 255) for an opaque source s over the frame's d. For 128 over
  // 100 that is about 178; white gives 255 and black leaves 100.
  EXPECT_NEAR(red(left + 160, y), 128 + 100 * (1 - 128 / 255.0), 2);  // grey lightens in proportion
  EXPECT_EQ(red(left + 230, y), 100);                                 // black leaves the frame as it was
  // Outside the slot nothing is drawn.
  if (top > 2) {
    EXPECT_EQ(red(left + 40, top - 2), 100);
  }
  // The slot is 122 high, so this row lies just below it. The slot may sit close to the window's
  // edge, and the check keeps the sample inside the frame.
  if (top + 124 < 256) {
    EXPECT_EQ(red(left + 40, top + 124), 100);
  }

  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  // Switching blending off doesn't clear its factors, so the ones the overlay used can still be
  // read here.
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_COLOR);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), sceneState.sceneryTextures[4]);
}

TEST_F(SceneryGl, OverlayWithoutItsTextureIsAWhiteRectangle) {
  gl.close();
  std::string why;
  ASSERT_TRUE(gl.open(512, 256, &why)) << why;
  setupView(512, 256);
  glDisable(GL_DEPTH_TEST);
  sceneState.windowWidth = 512;
  sceneState.windowHeight = 256;
  glClear(GL_COLOR_BUFFER_BIT);
  setPixelView();
  glEnable(GL_TEXTURE_2D);
  drawLogoOverlay();
  pixels = gl.readRgba();
  int white = 0;
  for (int i = 0; i < 512 * 256; ++i) white += pixels[4 * i] == 255;
  // Slot 4 was never loaded, so its name is 0 and GL draws as if texturing were off. The full 256
  // * 122 = 31232 white pixels also show that the slot lies wholly inside the window.
  EXPECT_EQ(white, 256 * 122);
}

}  // namespace

// The whole scene on real Mesa: start-up, the frame loop, settings changes
// between ticks, and repeatable runs.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "character/behaviour.h"
#include "character/catalogue.h"
#include "character/character_buffers.h"
#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "render/scene_fixture.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"
#include "scenery/camera.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"
#include "support/trace_capture.h"

namespace {

// Bitmaps of any id but one: each a plain grey of its own.
int32_t failingId = -1;
// A width or height of zero asks for the picture's natural size, here 64. The id itself becomes
// the value of every byte, so id 120 gives grey 120. A failing load returns before it touches the
// output.
bool plainLoader(int32_t id, int width, int height, BitmapPixels* out) {
  if (id == failingId) return false;
  out->width = width ? width : 64;
  out->height = height ? height : 64;
  out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, static_cast<unsigned char>(id));
  return true;
}

// A valid 2 x 2 indexed texture for both characters: white, alpha 255.
std::vector<unsigned char> characterTexture() {
  // 64 bytes come before the pixels, then four one-byte indices and 256 palette entries of four
  // bytes, 1092 in all. The indices stay zero, so all four pixels use palette entry 0.
  std::vector<unsigned char> b(64 + 4 + 1024, 0);
  b[20] = 0x00;
  b[21] = 0x04;  // palette 1024
  b[24] = 4;     // four pixels
  b[28] = 48;
  b[35] = 5;
  b[36] = 2;
  b[38] = 2;
  // The palette starts at 68, after the 64 leading bytes and the four indices.
  for (int n = 0; n < 256; ++n) std::memset(&b[68 + 4 * n], 255, 4);
  return b;
}
// The lookup hands out a pointer into this vector rather than a copy, so the bytes must outlive
// the call and must not be resized while a scene may read them.
std::vector<unsigned char> textureBytes = characterTexture();
bool textureLookup(const char* type, int32_t id, const unsigned char** data, size_t* length) {
  if (std::strcmp(type, "Texture") != 0 || (id != TEXTURE_RESOURCE_BOY && id != TEXTURE_RESOURCE_GIRL)) return false;
  *data = textureBytes.data();
  *length = textureBytes.size();
  return true;
}

class SceneRun : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // This comes after the base set-up, which has by then saved the real services; its tear-down
    // puts those back over the fakes.
    useFakeServices();
    failingId = -1;
  }
  void useFakeServices() {
    // Starting from a fresh set rather than the installed one leaves every service but these two
    // at its default.
    PlatformServices s;
    s.loadBitmap = plainLoader;
    s.findResource = textureLookup;
    installPlatformServices(s);
  }
};

TEST_F(SceneRun, StartUpSetsTheViewAndWritesTheTraceLineLast) {
  TraceCapture trace;
  sceneCreate(W, H);
  ASSERT_FALSE(trace.lines().empty());
  char expected[64];
  // 0.2617994 is 15 degrees in radians, half of a 30 degree view. For H = 120 the distance is 60 /
  // tan(15°) = 223.923, the same figure pixelViewDistance() has to give below. At that distance
  // one unit covers one pixel.
  std::snprintf(expected, sizeof expected, "W:%d, H:%d  %f\n", W, H, (H * 0.5) / std::tan(0.2617994));
  EXPECT_EQ(trace.lines().back(), expected);
  EXPECT_EQ(trace.count(expected), 1);
  EXPECT_NEAR(pixelViewDistance(), 223.923, 0.001);

  for (uint32_t name : sceneState.sceneryTextures) EXPECT_NE(name, 0u);
  EXPECT_NE(sceneState.characterTexture, 0u);
  EXPECT_EQ(sceneState.windowWidth, W);
  EXPECT_EQ(sceneState.windowHeight, H);

  GLint value = 0;
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);
  EXPECT_FLOAT_EQ(clear[3], 0.5f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], W);
  EXPECT_EQ(viewport[3], H);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The vertical scale is 1 / tan(15°), about 3.732. The horizontal one is divided by the aspect
  // 160 / 120, giving about 2.799, so shapes keep their proportions in a window that isn't square.
  double f = 1.0 / std::tan(15.0 * M_PI / 180.0);
  EXPECT_NEAR(projection[5], f, 1e-5);
  EXPECT_NEAR(projection[0], f / (double(W) / H), 1e-5);
  GLfloat material[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material);
  EXPECT_FLOAT_EQ(material[0], 0.8f);
  glGetMaterialfv(GL_BACK, GL_SPECULAR, material);
  EXPECT_FLOAT_EQ(material[0], 0.2f);
}

TEST_F(SceneRun, FailingSceneryTextureStopsStartUpThere) {
  // The ids stand in the order of the texture slots. With failing = 2, id 122 is refused: slots 0
  // and 1 are filled, slots 2 to 4 stay zero, and neither the character texture nor the final
  // trace line is reached.
  const int32_t ids[5] = {120, 121, 122, 123, 129};
  for (int failing = 0; failing < 5; ++failing) {
    SCOPED_TRACE(failing);
    failingId = ids[failing];
    resetSceneRecords();
    TraceCapture trace;
    sceneCreate(W, H);
    for (int i = 0; i < 5; ++i) {
      if (i < failing) {
        EXPECT_NE(sceneState.sceneryTextures[i], 0u) << i;
      } else {
        EXPECT_EQ(sceneState.sceneryTextures[i], 0u) << i;
      }
    }
    EXPECT_EQ(sceneState.characterTexture, 0u);
    EXPECT_EQ(trace.countPrefix("W:"), 0);
    EXPECT_EQ(trace.count("texture resource load error\n"), 0);
    run(3);  // ticks go on, drawing untextured where a texture is missing
    sceneDestroy();
  }
}

TEST_F(SceneRun, OneSeedGivesTheSamePicturesTwice) {
  installPosixPlatformServices();
  store.setValue("Cross Fade", 1);
  store.setValue("BG Speed", 1);
  std::vector<std::vector<unsigned char>> first, second;
  // Both passes use the seed the fixture forced, which outlives a reset of the records. Each takes
  // eight pictures 40 ticks apart, so a difference that only builds up over 320 ticks still shows.
  for (auto* frames : {&first, &second}) {
    resetSceneRecords();
    sceneCreate(W, H);
    for (int i = 0; i < 8; ++i) frames->push_back(run(40));
    sceneDestroy();
  }
  ASSERT_EQ(first.size(), second.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole frames byte by byte.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(first[i] == second[i]) << "frame " << i;
}

TEST_F(SceneRun, WhiteCharacterOnTheClearColourWhenTheBackgroundIsOff) {
  installPosixPlatformServices();
  store.setValue("Display BG", 0);
  store.setValue("Display Logo", 0);
  store.setValue("Character Color", 0);  // black asked for, white drawn
  sceneCreate(W, H);
  // Five batches of 20 ticks make 100 in all. The number in a failure message is the tick at which
  // its batch began, not the one whose frame was read.
  for (int tick = 0; tick < 100; tick += 20) {
    std::vector<unsigned char> px = run(20);
    EXPECT_FLOAT_EQ(sceneState.characterGrey, 1.0f);
    int lit = 0, notGrey = 0;
    for (int i = 0; i < W * H; ++i) {
      const unsigned char* p = &px[4 * i];
      // Only white, the black clear colour, and white blended onto it.
      if (p[0] != p[1] || p[1] != p[2]) ++notGrey;
      if (p[0] > 0) ++lit;
    }
    EXPECT_EQ(notGrey, 0) << "tick " << tick;
    EXPECT_GT(lit, 0) << "tick " << tick;
  }
}

TEST_F(SceneRun, NoCharacterNoBackgroundNoLogoIsTheClearColour) {
  store.setValue("Character Type", 0);
  store.setValue("Display BG", 0);
  store.setValue("Display Logo", 0);
  sceneCreate(W, H);
  EXPECT_EQ(sceneState.characterTexture, 0u);
  std::vector<unsigned char> px = run(1);
  // The first tick may include one-off set-up work, so the camera is copied after it and compared
  // after a plain second tick.
  CameraState before = cameraState;
  px = run(1);
  for (int i = 0; i < W * H; ++i) {
    ASSERT_EQ(px[4 * i], 0) << i;
    ASSERT_EQ(px[4 * i + 1], 0) << i;
    ASSERT_EQ(px[4 * i + 2], 0) << i;
  }
  EXPECT_NE(std::memcmp(&before, &cameraState, sizeof before), 0);  // the camera still runs
}

TEST_F(SceneRun, SwitchedOffStepsStandStillAndGoOnWhereTheyStood) {
  sceneCreate(W, H);
  run(10);
  OverlayState overlay = overlayState;
  SlideshowState slideshow = slideshowState;
  EXPECT_FLOAT_EQ(overlay.countdown, 291.0f);
  // The slideshow counts ticks: 25 * 20 = 500 for one picture, less nine after ten ticks, leaves
  // 491.
  EXPECT_EQ(slideshow.countdown, 25 * 20 - 9);
  store.setValue("Display Logo", 0);
  store.setValue("Display BG", 0);
  run(50);
  // Comparing the whole structures bytewise catches a change in any field, not just in the
  // countdowns, over the 50 ticks with both steps switched off.
  EXPECT_EQ(std::memcmp(&overlay, &overlayState, sizeof overlay), 0);
  EXPECT_EQ(std::memcmp(&slideshow, &slideshowState, sizeof slideshow), 0);
  store.setValue("Display Logo", 1);
  store.setValue("Display BG", 1);
  run(1);
  EXPECT_EQ(overlayState.shownSlot, overlay.shownSlot);
  // The one tick after switching on takes one from the kept count, 291 to 290, and the slideshow
  // likewise goes from 491 to 490. Had the 50 idle ticks counted, or had the steps started afresh,
  // the numbers would be far off.
  EXPECT_FLOAT_EQ(overlayState.countdown, 290.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[overlay.shownSlot].x, overlay.slotScreen[overlay.shownSlot].x);
  EXPECT_EQ(slideshowState.countdown, slideshow.countdown - 1);
}

TEST_F(SceneRun, ChangedCharacterIsRebuiltBeforeItIsDrawn) {
  store.setValue("Character Type", 1);
  sceneCreate(W, H);
  run(5);
  EXPECT_EQ(builtCharacter(), 1);
  EXPECT_EQ(characterBuffers.character, 1);
  GLuint boyTexture = sceneState.characterTexture;
  ASSERT_NE(boyTexture, 0u);

  const struct {
    int character;
    bool textured;
  } steps[] = {{2, true}, {0, false}, {1, true}};
  GLuint previous = boyTexture;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.character);
    store.setValue("Character Type", s.character);
    run(1);
    EXPECT_EQ(builtCharacter(), s.character);
    EXPECT_EQ(characterBuffers.character, s.character);
    EXPECT_EQ(characterBuffers.vertexCount, characterCatalogue[s.character].vertexCount);
    EXPECT_FALSE(glIsTexture(previous));  // the old character's texture is gone
    EXPECT_EQ(sceneState.characterTexture != 0, s.textured);
    previous = sceneState.characterTexture;
    run(3);
  }
}

TEST_F(SceneRun, ChangedCharacterStartsWhereAFreshSaverStartsIt) {
  store.setValue("Character Type", 2);
  sceneCreate(W, H);
  run(1);
  // This is the reference: character 2 one tick after a fresh start. The later switch is also
  // given exactly one tick, so both sides are compared at the same age.
  const Vec4 freshPosition = characterPosition;
  const CameraState freshCamera = cameraState;
  sceneDestroy();

  resetSceneRecords();
  store.setValue("Character Type", 1);
  sceneCreate(W, H);
  run(120);  // the boy walks off and the camera follows
  store.setValue("Character Type", 2);
  run(1);
  // The match is bit for bit, so nothing of the boy's 120 ticks may linger in the position or the
  // camera, not even a rounding difference.
  EXPECT_EQ(std::memcmp(&characterPosition, &freshPosition, sizeof freshPosition), 0);
  EXPECT_EQ(std::memcmp(&cameraState, &freshCamera, sizeof freshCamera), 0);
}

TEST_F(SceneRun, FrameLeavesTheStateTheNextOneNeeds) {
  sceneCreate(W, H);
  const struct {
    int logo, background;
    bool texturing;  // left on by the character when nothing is drawn after it
  } cases[] = {{1, 1, false}, {1, 0, false}, {0, 1, true}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "logo " << c.logo << ", background " << c.background);
    store.setValue("Display Logo", c.logo);
    store.setValue("Display BG", c.background);
    run(1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Texturing follows the logo alone. With the logo off it stays on whether or not there is a
    // background, and with the logo drawn it ends up off.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, c.texturing);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // Clearing the depth buffer obeys this mask, so a frame that left it off would keep the next
    // one from clearing old depths.
    EXPECT_TRUE(mask);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace

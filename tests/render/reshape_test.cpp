// A window that changes size while the saver runs: the view follows it and
// nothing else does.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/random.h"
#include "character/behaviour.h"
#include "character/character_buffers.h"
#include "motion/player.h"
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

struct Size {
  int width, height;
};

class Reshape : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    installPosixPlatformServices();
  }
  // What a host does when its window changes size.
  void reshape(Size size) {
    std::string why;
    ASSERT_TRUE(gl.resize(size.width, size.height, &why)) << why;
    sceneReshape(size.width, size.height);
  }
};

// Where the current modelview and projection put a point of the plane z = 0.
void project(double x, double y, double* windowX, double* windowY) {
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble z = 0.0;
  gluProject(x, y, 0.0, modelview, projection, viewport, windowX, windowY, &z);
}

TEST_F(Reshape, ViewportProjectionAndPixelViewFollowTheNewSize) {
  sceneCreate(W, H);
  run(5);
  GLuint textures[5];
  std::memcpy(textures, sceneState.sceneryTextures, sizeof textures);
  const GLuint characterTexture = sceneState.characterTexture;
  const int32_t built = builtCharacter();

  const Size sizes[] = {{320, 90}, {90, 200}, {W, H}, {1, 1}, {641, 479}};
  for (Size size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    TraceCapture trace;
    const uint32_t random = randomState();
    reshape(size);
    EXPECT_TRUE(trace.lines().empty());  // start-up writes its line, a reshape none
    EXPECT_EQ(randomState(), random);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], size.width);
    EXPECT_EQ(viewport[3], size.height);
    EXPECT_EQ(sceneState.windowWidth, size.width);
    EXPECT_EQ(sceneState.windowHeight, size.height);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(15.0 * M_PI / 180.0);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[0], f / (double(size.width) / size.height), 1e-5);
    EXPECT_NEAR(pixelViewDistance(), size.height * 0.5 / std::tan(0.2617994), 1e-9);

    // One unit one pixel, origin at the centre of the new window.
    setPixelView();
    const struct {
      double x, y, windowX, windowY;
    } points[] = {{0.0, 0.0, size.width / 2.0, size.height / 2.0},
                  {-size.width / 2.0, -size.height / 2.0, 0.0, 0.0},
                  {size.width / 2.0, size.height / 2.0, double(size.width), double(size.height)},
                  {10.0, -3.0, size.width / 2.0 + 10.0, size.height / 2.0 - 3.0}};
    for (const auto& p : points) {
      double wx = 0.0, wy = 0.0;
      project(p.x, p.y, &wx, &wy);
      EXPECT_NEAR(wx, p.windowX, 1e-3) << p.x << ", " << p.y;
      EXPECT_NEAR(wy, p.windowY, 1e-3) << p.x << ", " << p.y;
    }

    // Nothing is rebuilt: same textures, same character.
    EXPECT_EQ(std::memcmp(textures, sceneState.sceneryTextures, sizeof textures), 0);
    for (GLuint name : textures) EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(sceneState.characterTexture, characterTexture);
    EXPECT_EQ(builtCharacter(), built);
    EXPECT_EQ(characterBuffers.character, built);

    std::vector<unsigned char> px = run(2);
    EXPECT_EQ(px.size(), static_cast<size_t>(size.width) * size.height * 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Bitmaps of one plain grey, so that a lit pixel is background and a black
// one is the clear colour.
bool greyLoader(int32_t, int width, int height, BitmapPixels* out) {
  out->width = width ? width : 32;
  out->height = height ? height : 32;
  out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 200);
  return true;
}

TEST_F(Reshape, BackgroundCoversTheNewWindow) {
  PlatformServices grey;
  grey.loadBitmap = greyLoader;
  installPlatformServices(grey);
  store.setValue("Character Type", 0);
  store.setValue("Display Logo", 0);
  sceneCreate(W, H);
  run(1);

  const Size size = {480, 200};
  reshape(size);
  auto lit = [&](const std::vector<unsigned char>& px, int x, int y) {
    return px[(static_cast<size_t>(y) * size.width + x) * 4] != 0;
  };
  // Fitted: every pixel, up to the corners.
  store.setValue("Adjust BG", 1);
  std::vector<unsigned char> px = run(1);
  int dark = 0;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) dark += !lit(px, x, y);
  EXPECT_EQ(dark, 0);

  // Not fitted: a centred 4:3 box as high as the window, 266 pixels wide
  // from column 107 on.
  store.setValue("Adjust BG", 0);
  px = run(1);
  const struct {
    int x;
    bool lit;
  } columns[] = {{0, false}, {105, false}, {108, true}, {240, true}, {371, true}, {374, false}, {479, false}};
  for (const auto& c : columns) {
    for (int y : {0, size.height / 2, size.height - 1}) EXPECT_EQ(lit(px, c.x, y), c.lit) << c.x << ", " << y;
  }
}

// Everything a run carries from tick to tick apart from the view.
struct RunState {
  std::vector<std::string> trace;
  uint32_t random;
  Vec4 position;
  CameraState camera;
  SlideshowState slideshow;
  int32_t overlaySlot;
  float overlayCountdown;
  float playerFrame;
  std::vector<unsigned char> pixels;
};

TEST_F(Reshape, RunGoesOnAsWithoutIt) {
  store.setValue("Cross Fade", 1);
  store.setValue("BG Speed", 1);  // the slideshow switches within the run
  auto runWith = [&](bool reshaped) {
    resetSceneRecords();
    TraceCapture trace;
    sceneCreate(W, H);
    run(40);
    if (reshaped) reshape({300, 100});
    run(60);
    if (reshaped) reshape({W, H});
    RunState s;
    s.pixels = run(40);
    s.trace = trace.lines();
    s.random = randomState();
    s.position = characterPosition;
    s.camera = cameraState;
    s.slideshow = slideshowState;
    s.overlaySlot = overlayState.shownSlot;
    s.overlayCountdown = overlayState.countdown;
    s.playerFrame = motionPlayer.frame;
    sceneDestroy();
    return s;
  };
  const RunState plain = runWith(false);
  const RunState reshaped = runWith(true);
  EXPECT_EQ(reshaped.trace, plain.trace);
  EXPECT_EQ(reshaped.random, plain.random);
  EXPECT_EQ(std::memcmp(&reshaped.position, &plain.position, sizeof plain.position), 0);
  EXPECT_EQ(std::memcmp(&reshaped.camera, &plain.camera, sizeof plain.camera), 0);
  EXPECT_EQ(std::memcmp(&reshaped.slideshow, &plain.slideshow, sizeof plain.slideshow), 0);
  EXPECT_EQ(reshaped.overlaySlot, plain.overlaySlot);
  EXPECT_EQ(reshaped.overlayCountdown, plain.overlayCountdown);
  EXPECT_EQ(reshaped.playerFrame, plain.playerFrame);
  // The overlay chose no new place while the window was other than it is
  // now, so back at the first size the picture is the same too.
  EXPECT_TRUE(reshaped.pixels == plain.pixels);
}

TEST_F(Reshape, FoldedWindowDrawsNothingAndRaisesNoError) {
  sceneCreate(W, H);
  run(2);
  sceneReshape(0, -5);
  EXPECT_EQ(sceneState.windowWidth, 0);
  EXPECT_EQ(sceneState.windowHeight, 0);
  run(3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  reshape({W, H});
  EXPECT_EQ(sceneState.windowHeight, H);
  run(1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OffscreenResize, KeepsTheContextAndRefusesBadSizes) {
  OffscreenGl gl;
  std::string why;
  EXPECT_FALSE(gl.resize(10, 10, &why));
  EXPECT_NE(why.find("no offscreen context"), std::string::npos);
  ASSERT_TRUE(gl.open(64, 48, &why)) << why;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);

  ASSERT_TRUE(gl.resize(100, 30, &why)) << why;
  EXPECT_EQ(gl.width(), 100);
  EXPECT_EQ(gl.height(), 30);
  EXPECT_TRUE(glIsTexture(texture));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);  // the viewport is the program's to set
  glViewport(0, 0, 100, 30);
  glClear(GL_COLOR_BUFFER_BIT);
  std::vector<unsigned char> px = gl.readRgba();
  ASSERT_EQ(px.size(), 100u * 30u * 4u);
  EXPECT_EQ(px[(29 * 100 + 99) * 4 + 1], 255);  // the far corner is there

  for (Size bad : {Size{0, 10}, Size{10, -1}, Size{16385, 10}}) {
    EXPECT_FALSE(gl.resize(bad.width, bad.height, &why));
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
    EXPECT_EQ(gl.width(), 100);
  }
  glDeleteTextures(1, &texture);
}

}  // namespace

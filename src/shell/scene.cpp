#include "shell/scene.h"

#include "base/gl.h"

#include <cmath>

#include "base/random.h"
#include "base/trace.h"
#include "character/behaviour.h"
#include "character/character_buffers.h"
#include "motion/player.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"
#include "scenery/camera.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "scenery/textures.h"
#include "shell/settings.h"

namespace {

bool seedForced = false;
uint32_t forcedSeed = 0;

// The character the buffers, the player and the texture belong to; a frame
// must never draw another one with them.
int32_t builtSelchara = 0;
bool characterBuilt = false;
// initScene stops at the first scenery texture that fails, and then builds
// no character texture; a rebuild keeps to that.
bool sceneryTexturesBuilt = false;

void buildCharacter() {
  initCharacter(sceneState.selchara);
  setupCharacterBuffers();
  builtSelchara = sceneState.selchara;
  characterBuilt = true;
}

// Character Type changed while the scene runs: start the new character the
// way scene start-up does, with its own buffers, clips and texture, from
// where a fresh saver starts it and with the camera on it.
void rebuildCharacter() {
  releaseCharacterBuffers();
  resetPlayer(motionPlayer);
  buildCharacter();
  cameraState.goalEye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  resetCamera();
  if (sceneState.characterTexture != 0) {
    GLuint old = sceneState.characterTexture;
    glDeleteTextures(1, &old);
    sceneState.characterTexture = 0;
  }
  if (sceneryTexturesBuilt) loadCharacterTexture(&sceneState.characterTexture);
}

}  // namespace

double pixelViewDistance() { return (sceneState.windowHeight * 0.5) / std::tan(HALF_FIELD_OF_VIEW); }

void forceSceneSeed(uint32_t seed) {
  seedForced = true;
  forcedSeed = seed;
}

void clearSceneSeed() { seedForced = false; }

int32_t builtCharacter() { return builtSelchara; }

void setupView(int width, int height) {
  glViewport(0, 0, width, height);
  sceneState.windowHeight = height;
  sceneState.windowWidth = width;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A window of no height has no aspect; give the projection a finite one.
  double aspect = static_cast<double>(width) / static_cast<double>(height > 0 ? height : 1);
  gluPerspective(30.0, aspect, 1.0, 65535.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat ambientAndDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat specular[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ambientAndDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

void setPixelView() {
  glLoadIdentity();
  gluLookAt(0.0, 0.0, pixelViewDistance(), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void initScene(int width, int height) {
  seedRandom(seedForced ? forcedSeed : platformSeconds());
  setupView(width, height);
  buildCharacter();
  resetCamera();

  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  // Names from an earlier context mean nothing in this one.
  for (uint32_t& name : sceneState.sceneryTextures) name = 0;
  sceneState.characterTexture = 0;
  sceneryTexturesBuilt = false;
  int32_t row = sceneState.selchara >= 0 && sceneState.selchara < 3 ? sceneState.selchara : 0;
  const int32_t* ids = sceneryBitmapIds[row];
  for (int i = 0; i < SCENERY_TEXTURE_COUNT; ++i) {
    if (!loadBitmapTexture(ids[i], &sceneState.sceneryTextures[i])) return;
  }
  sceneryTexturesBuilt = true;
  loadCharacterTexture(&sceneState.characterTexture);
  trace("W:%d, H:%d  %f\n", sceneState.windowWidth, sceneState.windowHeight, pixelViewDistance());
}

void drawInPixelView(void (*draw)()) {
  glDisable(GL_DEPTH_TEST);
  setPixelView();
  glEnable(GL_TEXTURE_2D);
  draw();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
}

void drawFrame() {
  if (characterBuilt && sceneState.selchara != builtSelchara) rebuildCharacter();

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (sceneState.showBackground) drawInPixelView(drawBackground);

  glLoadIdentity();
  updateCamera(characterPosition);
  const Vec4& eye = cameraState.eye;
  const Vec4& target = cameraState.target;
  // Engine space points y down; the view points it up.
  gluLookAt(eye.x, -eye.y, eye.z, target.x, -target.y, target.z, 0.0, 1.0, 0.0);

  if (sceneState.selchara != 0 && characterBuilt) {
    sceneState.characterGrey = sceneState.whiteCharacter ? 1.0f : 0.0f;
    drawCharacter();
  }

  if (sceneState.showLogo) drawInPixelView(drawLogoOverlay);
  glFlush();
}

void releaseScene() {
  if (!characterBuilt) return;
  releaseCharacterBuffers();
  characterBuilt = false;
}

void sceneCreate(int width, int height) {
  loadSettings();
  applySettings();
  initScene(width, height);
}

void sceneTick() {
  loadSettings();
  applySettings();
  drawFrame();
}

void sceneReshape(int width, int height) {
  // glViewport refuses negative sizes; a window folded to nothing has none.
  setupView(width > 0 ? width : 0, height > 0 ? height : 0);
}

void sceneDestroy() { releaseScene(); }

void resetSceneRecords() {
  resetSlideshow();
  resetOverlay();
  resetPlayer(motionPlayer);
  cameraState.goalEye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  characterPosition = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  sceneState = SceneState{};
}

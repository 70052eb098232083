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
#include "shell/canvas.h"
#include "shell/settings.h"

namespace {

bool seedForced = false;
uint32_t forcedSeed = 0;

// The character the buffers, the player and the texture belong to; a frame
// must never draw another one with them.
int32_t builtType = CHARACTER_NONE;
bool characterBuilt = false;
// initScene stops at the first scenery texture that fails, and then builds
// no character texture; a rebuild keeps to that.
bool sceneryTexturesBuilt = false;

// The texture coordinate the whole frame's drawing leaves current at the
// end of a tick: the character's opaque strips draw with the one current
// when they start, so a frame drawn in pieces must give them the same one.
QuadTexCoord frameEndTexCoord = {0.0f, 0.0f};

constexpr RectF WHOLE_TEXTURE = {0.0f, 0.0f, 1.0f, 1.0f};

// What a frame's background layer shows: a change of any of it redraws it.
struct BackgroundKey {
  bool shown;
  int32_t fit;
  BackgroundDraw draw;
  uint32_t pictures[4];
};

BackgroundKey backgroundKey(bool shown, const BackgroundDraw& draw) {
  BackgroundKey k = {shown, sceneState.settings.adjustBG, draw, {}};
  for (int i = 0; i < 4; ++i) k.pictures[i] = sceneState.sceneryTextures[i];
  return k;
}

bool sameBackground(const BackgroundKey& a, const BackgroundKey& b) {
  if (a.shown != b.shown) return false;
  if (!a.shown) return true;
  const BackgroundDraw &x = a.draw, &y = b.draw;
  if (a.fit != b.fit || x.blended != y.blended || x.current != y.current || x.currentAlpha != y.currentAlpha)
    return false;
  if (x.blended && (x.previous != y.previous || x.previousAlpha != y.previousAlpha)) return false;
  for (int i = 0; i < 4; ++i)
    if (a.pictures[i] != b.pictures[i]) return false;
  return true;
}

// What the canvas and the cache hold from the ticks before.
struct CanvasFrame {
  bool valid;  // the canvas holds the last frame
  BackgroundKey shown;
  bool cacheValid;  // the cache holds the background layer of cached
  BackgroundKey cached;
  // Where the last frame drew the character and the overlay; empty where
  // it drew none.
  PixelRect character, overlay;
};

CanvasFrame canvasFrame = {};
// Frames drawn since the scene was built. The first goes straight to the
// window as a whole frame: making the canvas and its cache, and the
// driver's first touch of their memory, wait for the second tick, so the
// saver shows as soon as it did without them.
long framesSinceBuilt = 0;
// This tick's background, for the drawing callbacks.
BackgroundDraw tickBackground = {};

void drawTickBackground() { drawBackgroundLayer(tickBackground); }
void drawCachedBackground() { drawInPixelView(drawTickBackground); }

// The coordinate current when the character starts, and at the end, of a
// frame drawn whole.
QuadTexCoord texCoordAtCharacter(bool background) {
  return background ? lastQuadTexCoord(WHOLE_TEXTURE) : frameEndTexCoord;
}

void finishTexCoord(QuadTexCoord atCharacter, bool characterDrawn, bool logo) {
  QuadTexCoord t = atCharacter;
  if (characterDrawn && characterBuffers.strips.blendedStripCount > 0) {
    t = QuadTexCoord{characterBuffers.strips.lastBlendedUv.u, characterBuffers.strips.lastBlendedUv.v};
  }
  if (logo) t = lastQuadTexCoord(overlayState.slotTexture[overlayState.shownSlot]);
  frameEndTexCoord = t;
}

void lookAtCamera() {
  glLoadIdentity();
  updateCamera(characterPosition);
  const Vec4& eye = cameraState.eye;
  const Vec4& target = cameraState.target;
  // Engine space points y down; the view points it up.
  gluLookAt(eye.x, -eye.y, eye.z, target.x, -target.y, target.z, 0.0, 1.0, 0.0);
}

// One frame on the canvas: every step of the whole frame in its order
// (so the random draws and the trace lines stay as they were), then only
// the rectangles where the character or the overlay was or is are brought
// back from the background cache and drawn again; the rest of the canvas
// keeps the last frame's pixels, which are this frame's too.
void drawFrameOnCanvas(bool remade) {
  const int w = sceneState.windowWidth, h = sceneState.windowHeight;
  const PixelRect drawnOver = takeDrawnOver();
  const bool background = sceneState.settings.displayBG != 0;
  if (background)
    stepSlideshow(&tickBackground, &slideshowState, sceneState.settings.bgSpeed, sceneState.settings.crossFade);
  const BackgroundKey key = backgroundKey(background, tickBackground);
  // A background that changed is drawn straight onto the canvas, whole:
  // while pictures fade it changes every tick, and a cache would only add
  // a copy. Once it holds still for a tick the cache takes it, and from
  // then on only what moves is drawn.
  const bool whole = remade || !canvasFrame.valid || !sameBackground(canvasFrame.shown, key);
  const bool cached = canvasHasCache();
  if (remade) canvasFrame.cacheValid = false;
  if (whole) {
    clearCanvas();
    if (background) drawCachedBackground();
  } else if (cached && (!canvasFrame.cacheValid || !sameBackground(canvasFrame.cached, key))) {
    redrawCache(background ? drawCachedBackground : nullptr);
    canvasFrame.cacheValid = true;
    canvasFrame.cached = key;
  }

  lookAtCamera();
  bool character = false;
  if (sceneState.settings.characterType != CHARACTER_NONE && characterBuilt) {
    sceneState.characterGrey = sceneState.settings.characterColor ? 1.0f : 0.0f;
    character = stepCharacter();
  }
  GLfloat camera[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, camera);
  PixelRect characterRect = {0, 0, 0, 0};
  if (character) {
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    characterRect = projectedRect(characterBuffers.vertices, characterBuffers.vertexCount, camera, projection, w, h);
  }
  const bool logo = sceneState.settings.displayLogo != 0;
  PixelRect overlayRect = {0, 0, 0, 0};
  if (logo) {
    stepOverlay(&overlayState, w, h);
    overlayRect = pixelViewRect(overlayState.slotScreen[overlayState.shownSlot], w, h);
  }
  if (canvasDrawsUpsideDown()) {
    characterRect = turnedRect(characterRect, h);
    overlayRect = turnedRect(overlayRect, h);
  }

  PixelRect changed[MAX_REDRAW_RECTS];
  int count = 0;
  if (whole) {
    changed[count++] = PixelRect{0, 0, w, h};
  } else {
    changed[count++] = canvasFrame.character;
    changed[count++] = characterRect;
    changed[count++] = canvasFrame.overlay;
    changed[count++] = overlayRect;
    changed[count++] = drawnOver;
  }
  PixelRect plan[MAX_REDRAW_RECTS];
  const int planned = planRedraw(changed, count, w, h, plan);
  const QuadTexCoord atCharacter = texCoordAtCharacter(background);
  for (int i = 0; i < planned; ++i) {
    countRedrawnPixels(rectArea(plan[i]));
    if (!whole) restoreRect(plan[i], background ? drawCachedBackground : nullptr);
    // A layer that cannot reach the rectangle is not drawn into it.
    if (character && rectsMeet(plan[i], characterRect)) {
      // A whole frame cleared the depth with the colour, as does a
      // rectangle restored without the cache.
      if (!whole && cached) glClear(GL_DEPTH_BUFFER_BIT | (canvasHasStencil() ? GL_STENCIL_BUFFER_BIT : 0));
      glLoadMatrixf(camera);
      glTexCoord2f(atCharacter.u, atCharacter.v);
      drawSkinnedCharacter();
    }
    if (logo && rectsMeet(plan[i], overlayRect)) drawInPixelView(drawOverlayLayer);
  }
  presentCanvas(plan, planned);
  glFlush();
  finishTexCoord(atCharacter, character, logo);

  canvasFrame.valid = true;
  canvasFrame.shown = key;
  canvasFrame.character = characterRect;
  canvasFrame.overlay = overlayRect;
}

void buildCharacter() {
  initCharacter(sceneState.settings.characterType);
  setupCharacterBuffers();
  builtType = sceneState.settings.characterType;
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

int32_t builtCharacter() { return builtType; }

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

  // Names from an earlier context mean nothing in this one, nor does what
  // its canvas held or the coordinate its drawing left current.
  canvasFrame = CanvasFrame{};
  framesSinceBuilt = 0;
  frameEndTexCoord = QuadTexCoord{0.0f, 0.0f};
  for (uint32_t& name : sceneState.sceneryTextures) name = 0;
  sceneState.characterTexture = 0;
  sceneryTexturesBuilt = false;
  const int32_t type = sceneState.settings.characterType;
  const int32_t row = type >= CHARACTER_NONE && type < CHARACTER_COUNT ? type : CHARACTER_NONE;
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
  if (characterBuilt && sceneState.settings.characterType != builtType) rebuildCharacter();

  bool remade = false;
  const bool first = framesSinceBuilt++ == 0;
  if (!first && beginCanvasFrame(sceneState.windowWidth, sceneState.windowHeight, &remade)) {
    drawFrameOnCanvas(remade);
    return;
  }
  canvasFrame.valid = false;

  const bool background = sceneState.settings.displayBG != 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (background) drawInPixelView(drawBackground);

  lookAtCamera();

  bool character = false;
  if (sceneState.settings.characterType != CHARACTER_NONE && characterBuilt) {
    sceneState.characterGrey = sceneState.settings.characterColor ? 1.0f : 0.0f;
    character = stepCharacter();
    if (character) drawSkinnedCharacter();
  }

  const bool logo = sceneState.settings.displayLogo != 0;
  if (logo) drawInPixelView(drawLogoOverlay);
  glFlush();
  noteWholeFrame(sceneState.windowWidth, sceneState.windowHeight);
  finishTexCoord(texCoordAtCharacter(background), character, logo);
}

void releaseScene() {
  canvasFrame.valid = false;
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
  // A window's back buffer that serves as the canvas may have been remade
  // with the window, even where the size came back to what it was.
  canvasFrame.valid = false;
}

void sceneDestroy() {
  releaseScene();
  // Its targets belong to this context; the next scene looks again.
  releaseCanvas();
}

void resetSceneRecords() {
  resetSlideshow();
  resetOverlay();
  resetPlayer(motionPlayer);
  cameraState.goalEye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  characterPosition = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  sceneState = SceneState{};
}

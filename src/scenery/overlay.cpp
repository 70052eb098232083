#include "scenery/overlay.h"

#include "base/gl.h"

#include "base/random.h"
#include "runtime/scene_state.h"

namespace {

// Texture heights are pixel counts over 255, as the picture was laid out.
constexpr OverlayState OVERLAY_START = {
    OVERLAY_ADDRESS,
    0.0f,
    {{0.0f, 0.0f, 256.0f, 122.0f}, {0.0f, 0.0f, 256.0f, 30.0f}},
    {{0.0f, 0.0f, 1.0f, 122.0f / 255.0f}, {0.0f, 0.5f, 1.0f, 30.0f / 255.0f}},
};

}  // namespace

OverlayState overlayState = OVERLAY_START;

void resetOverlay() { overlayState = OVERLAY_START; }

// For r = 1000, a window of 800 and a slot of 256, room is 544 and offset 456, giving 56 from the
// centre.
float overlayPlacement(int r, int window, int slot) {
  int room = window - slot;
  int offset = room == 0 ? 0 : r % room;
  return static_cast<float>(offset - window / 2);
}

void stepOverlay(OverlayState* state, int width, int height) {
  state->countdown -= 1.0f;
  if (state->countdown > 0.0f) return;
  state->shownSlot = 1 - state->shownSlot;
  // Reaches 0 on the 300th later step, which switches again.
  state->countdown = OVERLAY_SLOT_TICKS;
  RectF& place = state->slotScreen[state->shownSlot];
  int x = nextRandom();
  place.x = overlayPlacement(x, width, static_cast<int>(place.width));
  int y = nextRandom();
  place.y = overlayPlacement(y, height, static_cast<int>(place.height));
}

void drawLogoOverlay() {
  stepOverlay(&overlayState, sceneState.windowWidth, sceneState.windowHeight);
  drawOverlayLayer();
}

void drawOverlayLayer() {
  glBindTexture(GL_TEXTURE_2D, sceneState.sceneryTextures[4]);
  glEnable(GL_BLEND);
  // frame = picture + frame * (1 - picture): black leaves the frame as it was.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
  drawTexturedQuad(overlayState.slotScreen[overlayState.shownSlot], overlayState.slotTexture[overlayState.shownSlot],
                   1.0f);
  glDisable(GL_BLEND);
}

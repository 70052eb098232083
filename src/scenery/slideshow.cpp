#include "scenery/slideshow.h"

#include "base/gl.h"

#include "runtime/scene_state.h"

SlideshowState slideshowState = {0, 0, 0, 0.0f};

void resetSlideshow() { slideshowState = SlideshowState{0, 0, 0, 0.0f}; }

namespace {

// Sampling just inside the edges keeps the clamp border out of the picture.
struct InsetTexture {
  float u, v, du, dv;
};

InsetTexture insetTexture(const RectF& texture) {
  return InsetTexture{texture.x + 0.0025f, texture.y + 0.0025f, texture.width - 0.005f, texture.height - 0.005f};
}

}  // namespace

QuadTexCoord lastQuadTexCoord(const RectF& texture) {
  const InsetTexture t = insetTexture(texture);
  return QuadTexCoord{t.u, t.v + t.dv};
}

void drawTexturedQuad(const RectF& screen, const RectF& texture, float alpha) {
  const InsetTexture t = insetTexture(texture);
  float u = t.u, v = t.v, du = t.du, dv = t.dv;
  float x = screen.x, y = screen.y, w = screen.width, h = screen.height;
  glBegin(GL_QUADS);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  glTexCoord2f(u, v);
  glVertex2f(x, -y);
  glTexCoord2f(u + du, v);
  glVertex2f(x + w, -y);
  glTexCoord2f(u + du, v + dv);
  glVertex2f(x + w, -y - h);
  glTexCoord2f(u, v + dv);
  glVertex2f(x, -y - h);
  glEnd();
}

void backgroundRectangles(RectF* full, RectF* fourByThree, int width, int height) {
  int hw = width / 2;
  int hh = height / 2;
  *full =
      RectF{static_cast<float>(-hw), static_cast<float>(-hh), static_cast<float>(width), static_cast<float>(height)};
  *fourByThree = *full;
  // Compared by cross-multiplying, in whole numbers. 1920 x 1080 is too wide: e is 480, so x goes
  // from -960 to -720 and the width becomes 1440.
  if (3 * width > 4 * height) {
    int e = width - (4 * height) / 3;
    fourByThree->x = static_cast<float>(-hw) + 0.5f * static_cast<float>(e);
    fourByThree->width = static_cast<float>(width - e);
  } else if (3 * width < 4 * height) {
    int e = height - (3 * width) / 4;
    fourByThree->y = static_cast<float>(-hh) + 0.5f * static_cast<float>(e);
    fourByThree->height = static_cast<float>(height - e);
  }
}

void stepSlideshow(BackgroundDraw* draw, SlideshowState* state, int32_t interval, int32_t crossFade) {
  state->countdown -= 1;
  if (state->countdown < 0) {
    state->previous = state->current;
    // Wraps from 3 to 0; texture 4 belongs to the overlay.
    state->current = state->current >= 3 ? 0 : state->current + 1;
    state->fade = 20.0f;
    // The interval is taken as stored; a product past 32 bits must not wrap
    // into a negative countdown, and one below 0 switches on every tick just
    // as 0 does.
    int64_t ticks = static_cast<int64_t>(interval) * 20;
    if (ticks < 0) ticks = 0;
    if (ticks > INT32_MAX) ticks = INT32_MAX;
    // An interval of 5 stores 100, and the switch comes when the count drops below 0, on the 101st
    // later call.
    state->countdown = static_cast<int32_t>(ticks);
  }
  if (state->fade > 0.0f && crossFade) {
    // The fade starts in the same call as the switch, with 19 left: 0.95 of the previous picture
    // and 0.05 of the current. The 20th step reaches 0 and 1.
    state->fade -= 1.0f;
    *draw = BackgroundDraw{true, state->previous, state->fade * 0.05f, state->current, 1.0f - state->fade * 0.05f};
  } else {
    *draw = BackgroundDraw{false, state->previous, 0.0f, state->current, 1.0f};
  }
}

RectF backgroundScreen() {
  RectF full, fourByThree;
  backgroundRectangles(&full, &fourByThree, sceneState.windowWidth, sceneState.windowHeight);
  return sceneState.settings.adjustBG ? full : fourByThree;
}

void drawBackground() {
  BackgroundDraw draw;
  stepSlideshow(&draw, &slideshowState, sceneState.settings.bgSpeed, sceneState.settings.crossFade);
  drawBackgroundLayer(draw);
}

void drawBackgroundLayer(const BackgroundDraw& draw) {
  const RectF screen = backgroundScreen();
  const RectF whole = {0.0f, 0.0f, 1.0f, 1.0f};
  if (draw.blended) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, sceneState.sceneryTextures[draw.previous]);
    drawTexturedQuad(screen, whole, draw.previousAlpha);
    glBindTexture(GL_TEXTURE_2D, sceneState.sceneryTextures[draw.current]);
    drawTexturedQuad(screen, whole, draw.currentAlpha);
    glDisable(GL_BLEND);
  } else {
    glBindTexture(GL_TEXTURE_2D, sceneState.sceneryTextures[draw.current]);
    drawTexturedQuad(screen, whole, 1.0f);
  }
  glColor3f(1.0f, 1.0f, 1.0f);
}

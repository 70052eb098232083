#pragma once
// The background slideshow: four pictures in turn behind the character,
// over the whole window or a centred 4:3 rectangle, optionally cross-faded.
#include <cstdint>

// x, y, width, height. As a screen rectangle: pixels of the pixel view,
// origin at the window centre, y measured downward (top edge at view height
// -y). As a texture rectangle: u, v, du, dv with v = 0 at the top row.
struct RectF {
  float x, y, width, height;
};

// One quad with whatever texture is bound, its texture rectangle pulled in
// by 0.0025 on every side; leaves the colour at (1, 1, 1, alpha).
void drawTexturedQuad(const RectF& screen, const RectF& texture, float alpha);

// The texture coordinate drawTexturedQuad leaves current for texture.
struct QuadTexCoord {
  float u, v;
};
QuadTexCoord lastQuadTexCoord(const RectF& texture);

struct SlideshowState {
  int32_t current;    // picture shown, 0 to 3
  int32_t previous;   // picture shown before the last switch
  int32_t countdown;  // ticks left until the next switch
  float fade;         // ticks of cross-fade left
};

extern SlideshowState slideshowState;

// Back to the values at program start.
void resetSlideshow();

// The two places a background can go in a width x height window.
void backgroundRectangles(RectF* full, RectF* fourByThree, int width, int height);

// What one tick of the slideshow draws: the previous picture under the
// current one when blended, the current one alone otherwise.
struct BackgroundDraw {
  bool blended;
  int32_t previous;
  float previousAlpha;
  int32_t current;
  float currentAlpha;
};

// Advances the slideshow by one tick with the interval (BG Speed) and the
// cross-fade switch in force, and says what to draw.
void stepSlideshow(BackgroundDraw* draw, SlideshowState* state, int32_t interval, int32_t crossFade);

// One tick and draw, in the pixel view with depth testing off and 2D
// texturing on. Leaves blending off and the colour opaque white.
void drawBackground();
// The drawing half of drawBackground, for what stepSlideshow said.
void drawBackgroundLayer(const BackgroundDraw& draw);
// Where drawBackground puts the picture in the window as it is now.
RectF backgroundScreen();

#pragma once
// The overlay in front of everything: the logo and the web-address strip of
// the overlay picture take turns, each at a fresh random spot.
#include <cstdint>

#include "scenery/slideshow.h"

constexpr int OVERLAY_LOGO = 0;
constexpr int OVERLAY_ADDRESS = 1;
constexpr float OVERLAY_SLOT_TICKS = 300.0f;

struct OverlayState {
  int32_t shownSlot;     // OVERLAY_LOGO or OVERLAY_ADDRESS
  float countdown;       // ticks left until the other slot comes up
  RectF slotScreen[2];   // where each slot goes, y measured downward
  RectF slotTexture[2];  // the piece of the overlay picture each slot shows
};

extern OverlayState overlayState;

// Back to the values at program start.
void resetOverlay();

// Where a slot of extent slot (its width or height, truncated) goes along a
// window of extent window, for a random draw r: (r mod (window - slot)) -
// window / 2, the remainder of a non-negative r by a negative divisor taken
// as by its magnitude. When the window is exactly as large as the slot there
// is no room to choose and the slot sits at the left or top edge.
float overlayPlacement(int r, int window, int slot);

// One tick of the overlay's turns for a width x height window: counts down
// and, when the shown slot's time is up, brings up the other one at a new
// place (x drawn first, then y).
void stepOverlay(OverlayState* state, int width, int height);

// One tick and draw, in the pixel view with depth testing off and 2D
// texturing on; the black around the lettering leaves the frame untouched.
void drawLogoOverlay();
// The drawing half of drawLogoOverlay: the shown slot where it is now.
void drawOverlayLayer();

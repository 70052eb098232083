#include "platform/x11/visual_choice.h"

#include <tuple>

bool visualQualifies(const VisualTraits& v) {
  return v.useGl && v.rgba && v.doubleBuffer && v.level == 0 && v.red >= 8 && v.green >= 8 && v.blue >= 8 &&
         v.depth >= 16 && (v.trueColor || v.directColor);
}

int chooseVisual(const VisualTraits* candidates, int count) {
  auto rank = [](const VisualTraits& v) {
    bool extras = v.stencil > 0 || v.accum > 0 || v.aux > 0 || v.samples > 0;
    bool exactColour = v.red == 8 && v.green == 8 && v.blue == 8;
    // 16 depth bits: what the frame is drawn with everywhere, half the
    // memory of 24 and half the bytes to clear every frame.
    return std::make_tuple(v.xDepth != 24, !v.trueColor, !exactColour, extras, v.depth != 16, v.depth, v.alpha, v.id);
  };
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (!visualQualifies(candidates[i])) continue;
    if (best < 0 || rank(candidates[i]) < rank(candidates[best])) best = i;
  }
  return best;
}

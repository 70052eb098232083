#pragma once
// Which X visual the saver draws with: one double-buffered RGBA OpenGL
// visual with 8 bits for each of red, green and blue (32-bit colour) and at
// least 16 depth bits. The rule alone, without X.
#include <cstdint>

constexpr const char* VISUAL_REQUIREMENT =
    "a double-buffered RGBA OpenGL visual with 8 bits per colour and 16 depth bits";

// What GLX says about one visual.
struct VisualTraits {
  unsigned long id = 0;
  int xDepth = 0;
  bool trueColor = false;  // else DirectColor, or a class no saver can use
  bool directColor = false;
  bool useGl = false;
  bool rgba = false;
  bool doubleBuffer = false;
  int level = 0;
  int red = 0, green = 0, blue = 0, alpha = 0;
  int depth = 0;
  int stencil = 0;
  int accum = 0;  // all four channels
  int aux = 0;
  int samples = 0;
};

bool visualQualifies(const VisualTraits& v);

// The best of the qualifying candidates, or -1. Preferred: a 24-bit X
// visual (a 32-bit one carries alpha, which a compositor would show
// through), TrueColor, exactly 8 bits per colour, nothing beyond colour and
// depth, and a 16-bit depth buffer, else the smallest above.
int chooseVisual(const VisualTraits* candidates, int count);

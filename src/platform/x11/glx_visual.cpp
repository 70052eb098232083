/*
 * Collects what X and GLX report about visuals into VisualTraits and leaves the judgement to
 * chooseVisual and visualQualifies. One path reads every visual of a screen and takes the best,
 * the other reads the single visual an existing window already has. The visual lists come from
 * Xlib and are freed after the chosen entry is copied out.
 */
#include "platform/x11/glx_visual.h"

#include <GL/glx.h>

#include <vector>

void readVisualTraits(Display* display, const XVisualInfo& info, VisualTraits* out) {
  // glXGetConfig takes a non-const pointer, so it gets a copy.
  XVisualInfo copy = info;
  auto get = [&](int attribute) {
    int value = 0;
    // A non-zero return is an error, and the attribute then counts as 0.
    return glXGetConfig(display, &copy, attribute, &value) == 0 ? value : 0;
  };
  VisualTraits v;
  v.id = info.visualid;
  v.xDepth = info.depth;
  v.trueColor = info.c_class == TrueColor;
  v.directColor = info.c_class == DirectColor;
  v.useGl = get(GLX_USE_GL) != 0;
  // GLX has no further answers for a visual without GL support, so the other traits keep their
  // defaults.
  if (v.useGl) {
    v.rgba = get(GLX_RGBA) != 0;
    v.doubleBuffer = get(GLX_DOUBLEBUFFER) != 0;
    v.level = get(GLX_LEVEL);
    v.red = get(GLX_RED_SIZE);
    v.green = get(GLX_GREEN_SIZE);
    v.blue = get(GLX_BLUE_SIZE);
    v.alpha = get(GLX_ALPHA_SIZE);
    v.depth = get(GLX_DEPTH_SIZE);
    v.stencil = get(GLX_STENCIL_SIZE);
    v.accum =
        get(GLX_ACCUM_RED_SIZE) + get(GLX_ACCUM_GREEN_SIZE) + get(GLX_ACCUM_BLUE_SIZE) + get(GLX_ACCUM_ALPHA_SIZE);
    v.aux = get(GLX_AUX_BUFFERS);
    v.samples = get(GLX_SAMPLES);
  }
  *out = v;
}

bool findSaverVisual(Display* display, int screen, XVisualInfo* out) {
  XVisualInfo pattern = {};
  pattern.screen = screen;
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(display, VisualScreenMask, &pattern, &count);
  if (!infos) return false;
  std::vector<VisualTraits> traits(count);
  for (int i = 0; i < count; ++i) readVisualTraits(display, infos[i], &traits[i]);
  int best = chooseVisual(traits.data(), count);
  // The index refers to infos, because traits was filled in the same order.
  if (best >= 0) *out = infos[best];
  XFree(infos);
  return best >= 0;
}

bool visualOfWindow(Display* display, Window window, XVisualInfo* out, VisualTraits* traits) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XVisualInfo pattern = {};
  // A visual id together with its screen narrows the list to the window's own visual.
  pattern.visualid = XVisualIDFromVisual(attributes.visual);
  pattern.screen = XScreenNumberOfScreen(attributes.screen);
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &count);
  if (!infos || count == 0) return false;
  readVisualTraits(display, infos[0], traits);
  *out = infos[0];
  XFree(infos);
  // Both outputs are filled even when the visual does not qualify, so the caller can still look at
  // the traits.
  return visualQualifies(*traits);
}

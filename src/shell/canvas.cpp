#include "shell/canvas.h"

#include "base/gl.h"
#include "base/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define ORVAE_GL_CALL __stdcall
#else
#define ORVAE_GL_CALL
#endif

namespace {

// OpenGL 1.1's headers stop before framebuffer objects.
constexpr GLenum FRAMEBUFFER = 0x8D40;
constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
constexpr GLenum DRAW_FRAMEBUFFER = 0x8CA9;
constexpr GLenum RENDERBUFFER = 0x8D41;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum DEPTH_ATTACHMENT = 0x8D00;
constexpr GLenum STENCIL_ATTACHMENT = 0x8D20;
constexpr GLenum DEPTH_STENCIL_ATTACHMENT = 0x821A;
constexpr GLenum FRAMEBUFFER_COMPLETE = 0x8CD5;
constexpr GLenum DEPTH_COMPONENT16 = 0x81A5;
constexpr GLenum DEPTH_COMPONENT24 = 0x81A6;
constexpr GLenum DEPTH24_STENCIL8 = 0x88F0;
constexpr GLenum DEPTH_STENCIL = 0x84F9;
constexpr GLenum RGB565 = 0x8D62;
constexpr GLenum UNSIGNED_SHORT_5_6_5 = 0x8363;
constexpr GLenum CLAMP_TO_EDGE = 0x812F;
constexpr GLenum BGRA = 0x80E1;
constexpr GLenum LOWER_LEFT = 0x8CA1;
constexpr GLenum UPPER_LEFT = 0x8CA2;
constexpr GLenum NEGATIVE_ONE_TO_ONE = 0x935E;

struct FramebufferFunctions {
  void(ORVAE_GL_CALL* genFramebuffers)(GLsizei, GLuint*);
  void(ORVAE_GL_CALL* deleteFramebuffers)(GLsizei, const GLuint*);
  void(ORVAE_GL_CALL* bindFramebuffer)(GLenum, GLuint);
  void(ORVAE_GL_CALL* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  void(ORVAE_GL_CALL* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
  GLenum(ORVAE_GL_CALL* checkFramebufferStatus)(GLenum);
  void(ORVAE_GL_CALL* genRenderbuffers)(GLsizei, GLuint*);
  void(ORVAE_GL_CALL* deleteRenderbuffers)(GLsizei, const GLuint*);
  void(ORVAE_GL_CALL* bindRenderbuffer)(GLenum, GLuint);
  void(ORVAE_GL_CALL* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
  // Null where the context has no clip control (GL 4.5, ARB_clip_control).
  void(ORVAE_GL_CALL* clipControl)(GLenum, GLenum);
  // Null where the context cannot blit: then textured quads copy.
  void(ORVAE_GL_CALL* blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
};

// The colour and depth layout of the window, which the canvas must share:
// blending and depth tests round to the bits the target has.
struct BufferBits {
  GLint red, green, blue, alpha, depth, stencil;
};

struct Target {
  GLuint framebuffer, texture;
};

struct Canvas {
  bool found;     // entry points looked up
  bool forced;    // full redraw asked for
  bool failed;    // the targets could not be made like the window's
  bool es;        // OpenGL ES / WebGL: unsized formats, one depth-stencil attachment
  bool flip;      // drawn upside down, as the driver draws the window
  bool inWindow;  // the window's back buffer is the canvas
  FramebufferFunctions gl;
  int width, height;
  BufferBits window;
  Target canvas, cache;
  GLuint depth;
  bool stencil;  // the depth buffer has stencil bits, cleared with it
  long presented;
  int64_t redrawn;
  // What the last tick changed in the window's back buffer.
  PixelRect changes[MAX_FRAME_CHANGES];
  int changeCount;
  PixelRect drawnOver;  // by the host over the last frame
};

Canvas state = {};

bool hasExtension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return all && listNames(all, name);
}

template <typename F>
bool lookUp(GlProcLookup lookup, F* out, const char* name, const char* suffix) {
  char full[64];
  std::snprintf(full, sizeof full, "%s%s", name, suffix);
  *out = reinterpret_cast<F>(lookup(full));
  return *out != nullptr;
}

BufferBits boundBits() {
  BufferBits b = {};
  glGetIntegerv(GL_RED_BITS, &b.red);
  glGetIntegerv(GL_GREEN_BITS, &b.green);
  glGetIntegerv(GL_BLUE_BITS, &b.blue);
  glGetIntegerv(GL_ALPHA_BITS, &b.alpha);
  glGetIntegerv(GL_DEPTH_BITS, &b.depth);
  glGetIntegerv(GL_STENCIL_BITS, &b.stencil);
  return b;
}

void deleteTargets() {
  Canvas& s = state;
  if (s.found) {
    s.gl.bindFramebuffer(FRAMEBUFFER, 0);
    const GLuint framebuffers[2] = {s.canvas.framebuffer, s.cache.framebuffer};
    s.gl.deleteFramebuffers(2, framebuffers);
    if (s.depth) s.gl.deleteRenderbuffers(1, &s.depth);
  }
  const GLuint textures[2] = {s.canvas.texture, s.cache.texture};
  if (textures[0] || textures[1]) glDeleteTextures(2, textures);
  s.canvas = s.cache = Target{0, 0};
  s.depth = 0;
  s.stencil = false;
  s.width = s.height = 0;
}

bool makeColourTarget(Target* t, int width, int height) {
  Canvas& s = state;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  t->texture = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, CLAMP_TO_EDGE);
  const bool sixteen = s.window.red <= 5;
  // Blue first on the desktop, as window buffers mostly are.
  const GLenum format = sixteen ? GL_RGB : (s.es ? GL_RGBA : BGRA);
  const GLenum type = sixteen ? UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;
  const GLint internal = s.es ? static_cast<GLint>(format) : static_cast<GLint>(sixteen ? RGB565 : GL_RGBA8);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint framebuffer = 0;
  s.gl.genFramebuffers(1, &framebuffer);
  t->framebuffer = framebuffer;
  s.gl.bindFramebuffer(FRAMEBUFFER, framebuffer);
  s.gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  return framebuffer != 0 && texture != 0;
}

bool sameColour(const BufferBits& a, const BufferBits& window) {
  // Nothing reads the destination's alpha; a window without one takes any.
  return a.red == window.red && a.green == window.green && a.blue == window.blue &&
         (window.alpha == 0 || a.alpha == window.alpha);
}

bool makeTargets(int width, int height) {
  Canvas& s = state;
  deleteTargets();
  s.gl.bindFramebuffer(FRAMEBUFFER, 0);
  s.window = boundBits();
  if (s.inWindow) {
    s.stencil = s.window.stencil > 0;
    s.width = width;
    s.height = height;
    return true;
  }
  if (!makeColourTarget(&s.cache, width, height)) return false;
  const bool cacheComplete = s.gl.checkFramebufferStatus(FRAMEBUFFER) == FRAMEBUFFER_COMPLETE;
  const BufferBits cacheBits = boundBits();
  if (!cacheComplete || !sameColour(cacheBits, s.window)) return false;

  if (!makeColourTarget(&s.canvas, width, height)) return false;
  s.gl.genRenderbuffers(1, &s.depth);
  s.gl.bindRenderbuffer(RENDERBUFFER, s.depth);
  const bool withStencil = s.window.stencil > 0 || (s.es && s.window.depth > 16);
  GLenum depthFormat = DEPTH_COMPONENT16;
  if (s.window.depth > 16) depthFormat = s.es ? DEPTH_STENCIL : withStencil ? DEPTH24_STENCIL8 : DEPTH_COMPONENT24;
  s.gl.renderbufferStorage(RENDERBUFFER, depthFormat, width, height);
  s.gl.bindRenderbuffer(RENDERBUFFER, 0);
  s.stencil = depthFormat == DEPTH24_STENCIL8 || depthFormat == DEPTH_STENCIL;
  if (s.es && depthFormat == DEPTH_STENCIL) {
    s.gl.framebufferRenderbuffer(FRAMEBUFFER, DEPTH_STENCIL_ATTACHMENT, RENDERBUFFER, s.depth);
  } else {
    s.gl.framebufferRenderbuffer(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, s.depth);
    if (depthFormat == DEPTH24_STENCIL8)
      s.gl.framebufferRenderbuffer(FRAMEBUFFER, STENCIL_ATTACHMENT, RENDERBUFFER, s.depth);
  }
  if (s.gl.checkFramebufferStatus(FRAMEBUFFER) != FRAMEBUFFER_COMPLETE) return false;
  const BufferBits canvasBits = boundBits();
  if (!sameColour(canvasBits, s.window) || canvasBits.depth != s.window.depth) return false;
  s.width = width;
  s.height = height;
  return true;
}

// Draws texture over the whole bound target 1:1, texel for pixel, inside
// whatever scissor is set: matrices, depth test, texturing and the texture
// environment as they were afterwards.
void copyWithQuad(GLuint texture, bool flip) {
  const float bottom = flip ? 1.0f : 0.0f, top = 1.0f - bottom;
  const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, bottom);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, bottom);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, top);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, top);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (!texturing) glDisable(GL_TEXTURE_2D);
  if (depthTest) glEnable(GL_DEPTH_TEST);
}

}  // namespace

bool useCanvas(GlProcLookup lookup) {
  releaseCanvas();
  state.presented = 0;
  state.redrawn = 0;
  // For comparisons: the saver as on a context without framebuffer objects.
  const char* off = std::getenv("ORVAE_FULL_REDRAW");
  if (!lookup || (off && *off && std::strcmp(off, "0") != 0)) return false;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;
  Canvas& s = state;
  FramebufferFunctions& f = s.gl;
  s.es = std::strncmp(version, "OpenGL ES", 9) == 0;
  const bool core = s.es || std::atoi(version) >= 3;
  const char* suffix = "";
  if (!core) {
    if (!hasExtension("GL_EXT_framebuffer_object")) return false;
    suffix = "EXT";
  }
  bool all = lookUp(lookup, &f.genFramebuffers, "glGenFramebuffers", suffix) &&
             lookUp(lookup, &f.deleteFramebuffers, "glDeleteFramebuffers", suffix) &&
             lookUp(lookup, &f.bindFramebuffer, "glBindFramebuffer", suffix) &&
             lookUp(lookup, &f.framebufferTexture2D, "glFramebufferTexture2D", suffix) &&
             lookUp(lookup, &f.framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
             lookUp(lookup, &f.checkFramebufferStatus, "glCheckFramebufferStatus", suffix) &&
             lookUp(lookup, &f.genRenderbuffers, "glGenRenderbuffers", suffix) &&
             lookUp(lookup, &f.deleteRenderbuffers, "glDeleteRenderbuffers", suffix) &&
             lookUp(lookup, &f.bindRenderbuffer, "glBindRenderbuffer", suffix) &&
             lookUp(lookup, &f.renderbufferStorage, "glRenderbufferStorage", suffix);
  if (!all) {
    s.gl = FramebufferFunctions{};
    return false;
  }
  f.blitFramebuffer = nullptr;
  if (!s.es && (core || hasExtension("GL_EXT_framebuffer_blit")))
    lookUp(lookup, &f.blitFramebuffer, "glBlitFramebuffer", suffix);
  // Mesa keeps window rows top first (its version string names it);
  // WebGL's drawing buffer is itself a framebuffer object.
  f.clipControl = nullptr;
  if (!s.es && std::strstr(version, "Mesa") != nullptr &&
      (std::atof(version) >= 4.5 || hasExtension("GL_ARB_clip_control")))
    lookUp(lookup, &f.clipControl, "glClipControl", "");
  s.flip = f.clipControl != nullptr;
  s.found = true;
  s.failed = false;
  return true;
}

bool drawCanvasInWindow(bool on) {
  Canvas& s = state;
  if (on && (!s.found || !s.gl.blitFramebuffer)) return false;
  if (on != s.inWindow) deleteTargets();
  s.inWindow = on;
  return true;
}

bool canvasInWindow() { return canvasAvailable() && state.inWindow; }

int frameChanges(PixelRect* out) {
  for (int i = 0; i < state.changeCount; ++i) out[i] = state.changes[i];
  return state.changeCount;
}

void canvasDrawnOver(const PixelRect& r) {
  Canvas& s = state;
  if (!s.inWindow || isEmptyRect(r)) return;
  s.drawnOver = isEmptyRect(s.drawnOver) ? r : unionRect(s.drawnOver, r);
  if (s.changeCount < MAX_FRAME_CHANGES) s.changes[s.changeCount++] = r;
}

PixelRect takeDrawnOver() {
  const PixelRect r = state.drawnOver;
  state.drawnOver = PixelRect{0, 0, 0, 0};
  return r;
}

void noteWholeFrame(int width, int height) {
  state.changes[0] = PixelRect{0, 0, width, height};
  state.changeCount = 1;
}

void forceFullRedraw(bool on) { state.forced = on; }

bool canvasAvailable() { return state.found && !state.forced && !state.failed; }

long canvasFramesPresented() { return state.presented; }

int64_t canvasPixelsRedrawn() { return state.redrawn; }

void countRedrawnPixels(int64_t pixels) { state.redrawn += pixels; }

bool canvasDrawsUpsideDown() { return canvasAvailable() && state.flip && !state.inWindow; }

bool canvasHasStencil() { return state.stencil; }

void releaseCanvas() {
  Canvas& s = state;
  if (s.found) deleteTargets();
  const bool forced = s.forced;
  const long presented = s.presented;
  const int64_t redrawn = s.redrawn;
  s = Canvas{};
  s.forced = forced;
  s.presented = presented;
  s.redrawn = redrawn;
}

bool beginCanvasFrame(int width, int height, bool* remade) {
  Canvas& s = state;
  *remade = false;
  if (!canvasAvailable() || width <= 0 || height <= 0) return false;
  if (width != s.width || height != s.height) {
    *remade = true;
    if (!makeTargets(width, height)) {
      deleteTargets();
      s.failed = true;
      return false;
    }
  }
  s.gl.bindFramebuffer(FRAMEBUFFER, s.canvas.framebuffer);
  if (s.flip && !s.inWindow) s.gl.clipControl(UPPER_LEFT, NEGATIVE_ONE_TO_ONE);
  return true;
}

void clearCanvas() {
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (state.stencil ? GL_STENCIL_BUFFER_BIT : 0));
}

bool canvasHasCache() { return !state.inWindow; }

void redrawCache(void (*draw)()) {
  Canvas& s = state;
  s.gl.bindFramebuffer(FRAMEBUFFER, s.cache.framebuffer);
  glClear(GL_COLOR_BUFFER_BIT);
  if (draw) draw();
  s.gl.bindFramebuffer(FRAMEBUFFER, s.canvas.framebuffer);
}

void restoreRect(const PixelRect& r, void (*draw)()) {
  Canvas& s = state;
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  if (s.inWindow) {
    // The frame's own first steps, inside r: they make the pixels they
    // would make on the whole window.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (s.stencil ? GL_STENCIL_BUFFER_BIT : 0));
    if (draw) draw();
  } else if (s.gl.blitFramebuffer) {
    s.gl.bindFramebuffer(READ_FRAMEBUFFER, s.cache.framebuffer);
    s.gl.blitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    s.gl.bindFramebuffer(FRAMEBUFFER, s.canvas.framebuffer);
  } else {
    copyWithQuad(s.cache.texture, s.flip);
  }
}

void presentCanvas(const PixelRect* plan, int count) {
  Canvas& s = state;
  ++s.presented;
  if (s.inWindow) {
    glDisable(GL_SCISSOR_TEST);
    s.changeCount = count < MAX_REDRAW_RECTS ? count : MAX_REDRAW_RECTS;
    for (int i = 0; i < s.changeCount; ++i) s.changes[i] = plan[i];
    return;
  }
  noteWholeFrame(s.width, s.height);
  if (s.flip) s.gl.clipControl(LOWER_LEFT, NEGATIVE_ONE_TO_ONE);
  glDisable(GL_SCISSOR_TEST);
  if (s.gl.blitFramebuffer) {
    s.gl.bindFramebuffer(READ_FRAMEBUFFER, s.canvas.framebuffer);
    s.gl.bindFramebuffer(DRAW_FRAMEBUFFER, 0);
    const int top = s.flip ? 0 : s.height, bottom = s.height - top;
    s.gl.blitFramebuffer(0, 0, s.width, s.height, 0, bottom, s.width, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    s.gl.bindFramebuffer(FRAMEBUFFER, 0);
  } else {
    s.gl.bindFramebuffer(FRAMEBUFFER, 0);
    copyWithQuad(s.canvas.texture, s.flip);
  }
}

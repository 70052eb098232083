#include "platform/headless/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

#include "platform/posix/gl_driver.h"
#include "platform/posix/rasteriser_threads.h"

namespace {

// Returns false so that a failing branch can report and leave in one statement; a null why drops
// the text.
bool setWhy(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Both limits are inclusive: 1 and 16384 pass, 0 and 16385 do not.
bool sizeInRange(int width, int height) { return width > 0 && height > 0 && width <= 16384 && height <= 16384; }

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string eglErrorText(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return buf;
}

}  // namespace

void* offscreenGlFunction(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

OffscreenGl::~OffscreenGl() { close(); }

bool OffscreenGl::open(int width, int height, std::string* why, int colourBits) {
  close();
  if (!sizeInRange(width, height)) return setWhy(why, "offscreen size out of range: " + sizeText(width, height));
  // Read by the driver when the display is initialised below.
  // Its runs are for comparing frames, which the thread count leaves alone.
  chooseRasteriserThreads(width, height, false);

  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return setWhy(why, "EGL has no eglGetPlatformDisplayEXT");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return setWhy(why, eglErrorText("surfaceless eglGetPlatformDisplay"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return setWhy(why, eglErrorText("eglInitialize"));
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(display);
    return setWhy(why, eglErrorText("eglBindAPI(OpenGL)"));
  }

  const bool sixteen = colourBits == 16;
  const EGLint red = sixteen ? 5 : 8, green = sixteen ? 6 : 8, blue = sixteen ? 5 : 8, alpha = sixteen ? 0 : 8;
  const EGLint configAttribs[] = {
      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE,   red, EGL_GREEN_SIZE,      green,          EGL_BLUE_SIZE, blue,
      EGL_ALPHA_SIZE,   alpha,           EGL_DEPTH_SIZE, 16,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  // EGL puts the deepest colour first; a 16-bit surface must be exactly that.
  EGLConfig configs[64];
  EGLint found = 0;
  EGLConfig config = nullptr;
  if (eglChooseConfig(display, configAttribs, configs, 64, &found)) {
    for (EGLint i = 0; i < found && !config; ++i) {
      EGLint r = 0, g = 0, b = 0, a = 0;
      eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
      eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
      eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
      eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
      if (!sixteen || (r == red && g == green && b == blue && a == alpha)) config = configs[i];
    }
  }
  if (!config) {
    eglTerminate(display);
    return setWhy(why, sixteen ? "no EGL config with 5-6-5 colour, 16 depth bits and desktop OpenGL"
                               : "no EGL config with RGBA8, 16 depth bits and desktop OpenGL");
  }
  const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
  if (surface == EGL_NO_SURFACE) {
    eglTerminate(display);
    return setWhy(why, eglErrorText("eglCreatePbufferSurface"));
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                   EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return setWhy(why, eglErrorText("eglCreateContext"));
  }
  if (!eglMakeCurrent(display, surface, surface, context)) {
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return setWhy(why, eglErrorText("eglMakeCurrent"));
  }
  keepGlDriverLoaded();
  display_ = display;
  config_ = config;
  surface_ = surface;
  context_ = context;
  width_ = width;
  height_ = height;
  glViewport(0, 0, width, height);
  return true;
}

bool OffscreenGl::resize(int width, int height, std::string* why) {
  if (!context_) return setWhy(why, "no offscreen context to resize");
  if (!sizeInRange(width, height)) return setWhy(why, "offscreen size out of range: " + sizeText(width, height));
  EGLDisplay display = static_cast<EGLDisplay>(display_);
  const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  // The same config as in open keeps the new surface compatible with the existing context.
  EGLSurface surface = eglCreatePbufferSurface(display, static_cast<EGLConfig>(config_), surfaceAttribs);
  if (surface == EGL_NO_SURFACE) return setWhy(why, eglErrorText("eglCreatePbufferSurface"));
  if (!eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(context_))) {
    // The text is built before the cleanup because eglDestroySurface would replace the error code
    // that eglMakeCurrent left.
    std::string text = eglErrorText("eglMakeCurrent");
    eglDestroySurface(display, surface);
    return setWhy(why, text);
  }
  // The old surface goes only after the new one is current, so both failures above leave the
  // object drawing at its old size.
  eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  surface_ = surface;
  width_ = width;
  height_ = height;
  return true;
}

void OffscreenGl::close() {
  if (!display_) return;
  EGLDisplay display = static_cast<EGLDisplay>(display_);
  // EGL postpones destroying a context or surface that is still current, so they are released from
  // the thread first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
  if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  eglTerminate(display);
  // Clearing the handles makes a second close, or the destructor after a close, return at the top.
  display_ = config_ = surface_ = context_ = nullptr;
  width_ = height_ = 0;
}

std::vector<unsigned char> OffscreenGl::readRgba() const {
  // Width and height are 0 without a context, so the early return below hands back an empty
  // vector.
  std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
  if (!context_) return pixels;
  glFinish();
  // Rows without padding are what the row size of width * 4 below counts on. The setting stays in
  // the context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; images here are top-down.
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  // With a height of 120, output row 0 comes from GL row 119 and output row 119 from GL row 0.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&flipped[static_cast<size_t>(y) * row], &pixels[static_cast<size_t>(height_ - 1 - y) * row], row);
  return flipped;
}

Image grabOpaque(const OffscreenGl& gl, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba = gl.readRgba();
  if (width != gl.width() || height != gl.height()) {
    std::vector<unsigned char> part(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
      std::memcpy(&part[static_cast<size_t>(y) * width * 4],
                  &image.rgba[static_cast<size_t>(gl.height() - height + y) * gl.width() * 4],
                  static_cast<size_t>(width) * 4);
    image.rgba = std::move(part);
  }
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

#pragma once
// An offscreen OpenGL context on Mesa's surfaceless EGL platform: no display
// needed. Desktop GL, compatibility profile, so the fixed-function pipeline
// is there; an RGBA8 colour buffer (or 16-bit 5-6-5, as a 16-bit display
// has) and at least 16 depth bits.
#include <string>
#include <vector>

#include "platform/headless/image_io.h"

// A GL entry point of the offscreen context's driver by name (null when
// there is none), for the scene's canvas.
void* offscreenGlFunction(const char* name);

class OffscreenGl {
 public:
  OffscreenGl() = default;
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  // Creates the context and a width x height surface and makes them current.
  // colourBits 16 asks for exactly 5-6-5 without alpha, else RGBA8.
  bool open(int width, int height, std::string* why, int colourBits = 32);
  // Gives the open context a new width x height surface, as a window that
  // changes size: textures and GL state stay, the pixels do not.
  bool resize(int width, int height, std::string* why);
  void close();
  bool isOpen() const { return context_ != nullptr; }

  // The colour buffer as top-down RGBA rows (glFinish first).
  std::vector<unsigned char> readRgba() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void* display_ = nullptr;
  void* config_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// The bottom-left width x height of the surface (where a viewport at the
// origin draws) as a top-down image, opaque: the screen shows colour alone,
// while the buffer keeps an alpha that would make viewers see through it.
Image grabOpaque(const OffscreenGl& gl, int width, int height);

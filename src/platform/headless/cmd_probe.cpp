// probe: opens an offscreen context and says what renders it.
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "platform/headless/command.h"
#include "platform/headless/offscreen.h"

// Opens a 64 x 64 context, since the GL strings and the depth size can be queried only while one
// is current, and prints them to standard output; failure to open gives status 1 and the reason on
// standard error.
static int runProbe(int, char**) {
  OffscreenGl gl;
  std::string why;
  if (!gl.open(64, 64, &why)) {
    std::fprintf(stderr, "probe: %s\n", why.c_str());
    return 1;
  }
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  std::printf("renderer: %s\nversion: %s\ndepth bits: %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)), depthBits);
  return 0;
}

static const CommandRegistrar reg{{"probe", "open an offscreen GL context and print the renderer", runProbe}};

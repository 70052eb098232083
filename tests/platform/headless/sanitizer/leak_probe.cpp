// Opens and closes an offscreen GL context as the hosts do; with --leak it
// also loses a block of its own. Under LeakSanitizer with the driver's
// suppressions the first run must end clean and the second must not: the
// suppressions hide the driver, never us.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/gl.h"
#include "platform/headless/offscreen.h"

namespace {

void* volatile lastBlock = nullptr;

__attribute__((noinline)) void leakOnPurpose() {
  lastBlock = std::malloc(4096);
  std::memset(lastBlock, 1, 4096);
  lastBlock = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  OffscreenGl gl;
  std::string why;
  if (!gl.open(64, 48, &why)) {
    std::fprintf(stderr, "leak_probe: %s\n", why.c_str());
    return 1;
  }
  glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const bool drew = gl.readRgba()[1] > 0;
  gl.close();
  if (argc > 1 && std::strcmp(argv[1], "--leak") == 0) leakOnPurpose();
  return drew ? 0 : 1;
}

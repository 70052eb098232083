#include "platform/posix/gl_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Parts of the file names of driver libraries that a GL display or
// context loads on demand (and unloads with it).
constexpr const char* DRIVER_NAMES[] = {"_dri.so", "libgallium", "libnvidia-glcore", "libnvidia-eglcore"};

bool isDriver(const char* path) {
  if (!path) return false;
  for (const char* part : DRIVER_NAMES) {
    if (std::strstr(path, part)) return true;
  }
  return false;
}

struct Drivers {
  const char* paths[8];
  int count;
};

int collect(struct dl_phdr_info* info, size_t, void* context) {
  Drivers& d = *static_cast<Drivers*>(context);
  if (isDriver(info->dlpi_name) && d.count < 8) d.paths[d.count++] = info->dlpi_name;
  return 0;
}

}  // namespace

void keepGlDriverLoaded() {
  Drivers drivers = {};
  dl_iterate_phdr(collect, &drivers);
  // Asked for by name again, a loaded library becomes one that dlclose never
  // unmaps (outside the iteration, which holds the loader's lock); the
  // handles are deliberately kept.
  for (int i = 0; i < drivers.count; ++i) dlopen(drivers.paths[i], RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

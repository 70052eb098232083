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

int pin(struct dl_phdr_info* info, size_t, void*) {
  // Asked for by name again, a loaded library becomes one that dlclose
  // never unmaps; the handle is deliberately kept.
  if (isDriver(info->dlpi_name)) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

void keepGlDriverLoaded() { dl_iterate_phdr(pin, nullptr); }

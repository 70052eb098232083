/*
 * Looks up compiled-in resources by type and id, and hands that lookup to the platform's services
 * together with a bitmap loader and a clock.
 */
#include "platform/posix/resources.h"

#include <ctime>

#include "character_data.h"
#include "texture_data.h"
#include "picture_data.h"
#include "platform/posix/bitmap_loader.h"
#include "runtime/platform_services.h"

namespace {

// Folds only a to z, so "Bitmap" matches "BITMAP"; a shorter string fails where its terminator
// meets a letter.
bool sameType(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

bool searchTable(const EmbeddedResource* table, int count, const char* type, int32_t id,
                 const unsigned char** data, size_t* length) {
  for (int i = 0; i < count; ++i) {
    const EmbeddedResource& r = table[i];
    // The null checks come before sameType, which reads through both pointers.
    if (r.id != id || !r.data || !r.type || !sameType(r.type, type)) continue;
    *data = r.data;
    *length = r.size;
    return true;
  }
  return false;
}

uint32_t systemSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

}  // namespace

bool findEmbeddedResource(const char* type, int32_t id, const unsigned char** data, size_t* length) {
  if (!type) return false;
  // The picture table is searched first and wins if both hold the same type and id; on false the
  // outputs are untouched.
  return searchTable(pictureResources, pictureResourceCount, type, id, data, length) ||
         searchTable(characterTextureResources, characterTextureResourceCount, type, id, data, length);
}

void installPosixPlatformServices() {
  PlatformServices services;
  services.findResource = findEmbeddedResource;
  services.loadBitmap = loadEmbeddedBitmap;
  services.nowSeconds = systemSeconds;
  installPlatformServices(services);
}

#pragma once
// Services the core asks of the platform it runs on. Each host installs one
// implementation before it builds the scene: module resources and the
// system's bitmap loader on Windows, the embedded tables and our own BMP
// reader elsewhere. Nothing here names an OS header.
#include <cstddef>
#include <cstdint>
#include <vector>

// A bitmap as the texture loader wants it: 24-bit RGB, top row first, rows
// packed without padding.
struct BitmapPixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// Finds a resource compiled into the program by type ("Bitmap", "Texture")
// and numeric id. On success *data and *length describe bytes that live as
// long as the program.
using ResourceLookup = bool (*)(const char* type, int32_t id, const unsigned char** data, size_t* length);

// Loads bitmap resource id. width and height 0 ask for the natural size;
// otherwise the picture is stretched (never cropped) to exactly that size.
using BitmapLoader = bool (*)(int32_t id, int width, int height, BitmapPixels* out);

// The current time in whole seconds, from whatever epoch the platform keeps;
// scene start-up seeds the random generator with it.
using SecondsClock = uint32_t (*)();

struct PlatformServices {
  ResourceLookup findResource = nullptr;
  BitmapLoader loadBitmap = nullptr;
  SecondsClock nowSeconds = nullptr;
};

// The one installed set. Header-only so that every library that asks for a
// service can do so without linking anything.
inline PlatformServices installedPlatformServices;

inline void installPlatformServices(const PlatformServices& services) { installedPlatformServices = services; }

inline const PlatformServices& platformServices() { return installedPlatformServices; }

// Missing services behave as missing resources.
inline bool findPlatformResource(const char* type, int32_t id, const unsigned char** data, size_t* length) {
  if (!installedPlatformServices.findResource) return false;
  return installedPlatformServices.findResource(type, id, data, length);
}

inline bool loadPlatformBitmap(int32_t id, int width, int height, BitmapPixels* out) {
  if (!installedPlatformServices.loadBitmap) return false;
  return installedPlatformServices.loadBitmap(id, width, height, out);
}

// Without a clock every start-up seeds with 0: runs repeat exactly, which is
// what a host without a clock (a test) wants rather than a made-up time.
inline uint32_t platformSeconds() {
  if (!installedPlatformServices.nowSeconds) return 0;
  return installedPlatformServices.nowSeconds();
}

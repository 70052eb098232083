#pragma once
// The platform services of the Windows saver: resources of the program's own
// module, and bitmaps through the system's loader.
#include <cstddef>
#include <cstdint>

#include "runtime/platform_services.h"

// A resource of a named custom type ("Texture") and numeric id; the bytes
// live as long as the module.
bool findModuleResource(const char* type, int32_t id, const unsigned char** data, size_t* length);

// Bitmap resource id as a DIB section at its natural size (width and height
// 0) or stretched by the loader to width x height, fetched as 24-bit
// top-down rows.
bool loadModuleBitmap(int32_t id, int width, int height, BitmapPixels* out);

void installWin32PlatformServices();

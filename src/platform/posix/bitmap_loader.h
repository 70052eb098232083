#pragma once
// The bitmap loader of hosts without a system one: a "Bitmap" resource
// through our own BMP reader, stretched to the size asked for.
#include <cstdint>

#include "runtime/platform_services.h"

// width and height 0 give the natural size; otherwise the whole picture is
// stretched to exactly width x height, never cropped.
bool loadEmbeddedBitmap(int32_t id, int width, int height, BitmapPixels* out);

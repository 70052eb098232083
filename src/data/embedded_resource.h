#pragma once
// A picture or texture compiled into the program, found by type and id the
// way a module resource is on Windows. The generator writes the tables.
#include <cstdint>

struct EmbeddedResource {
  const char* type;  // "Bitmap" (a BMP file) or "Texture" (indexed texture)
  int32_t id;
  const unsigned char* data;
  uint32_t size;
};

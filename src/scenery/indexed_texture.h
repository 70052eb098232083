#pragma once
// The character textures' resource format. Decoding needs no GL, so it lives
// apart from the texture building and its fuzzer links it alone.
#include <cstddef>

// Decodes an indexed texture resource of length bytes into width x height
// RGBA pixels, allocated with malloc for the caller to free. Null when the
// resource is malformed or would be read past its end; the sizes are then
// not written.
unsigned char* decodeIndexedTexture(const unsigned char* bytes, size_t length, int* width, int* height);

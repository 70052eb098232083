#pragma once
// Our own BMP reader, for hosts without a platform bitmap loader. Reads
// BI_RGB at 8 and 24 bits per pixel and BI_RLE8, bottom-up and top-down,
// from bytes of a given length; everything else is rejected with a reason.
#include <cstddef>
#include <string>

#include "base/pixels.h"

// Largest picture accepted: per side and in total.
constexpr int BMP_MAX_SIDE = 16384;
constexpr long long BMP_MAX_PIXELS = 64LL * 1024 * 1024;

// Decodes a whole BMP file (with its 14-byte file header). On failure out is
// left empty and why (when given) says what is wrong.
bool readBmp(const unsigned char* data, size_t size, RgbBitmap* out, std::string* why);

// Resamples to width x height, stretching (never cropping) each axis on its
// own: area averaging where an axis shrinks, bilinear where it grows. False
// when the input is inconsistent or the size is out of range.
bool scaleBitmap(const RgbBitmap& in, int width, int height, RgbBitmap* out);

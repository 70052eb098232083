#pragma once
// Resampling of the dialog's pictures to the dialog's DPI: done once when
// the dialog opens, with a cubic filter rather than the system's stretch,
// which drops or doubles whole rows and columns.
#include <cstdint>
#include <vector>

// Pixels 0x00RRGGBB, top row first, width * height of them. Returns the
// picture at toWidth x toHeight; an empty source or size gives nothing.
std::vector<uint32_t> scalePicture(const std::vector<uint32_t>& pixels, int width, int height, int toWidth,
                                   int toHeight);

// A length in pixels at 96 DPI, at dpi (rounded; 96 where dpi is not given).
int scaleForDpi(int length, int dpi);

/*
 * Decodes the compiled-in PNG with libpng's simplified API and stores it as a property on the
 * given window. Nothing is sent to the server until decoding has succeeded, so a failure leaves
 * the window as it was.
 */
#include "platform/x11/window_icon.h"

#include <X11/Xatom.h>
#include <png.h>

#include <cstddef>
#include <vector>

// Written at build time from the generator's orvae.png.
extern const unsigned char orvaeIconPng[];
extern const size_t orvaeIconPngSize;

bool setWindowIcon(Display* display, Window window) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, orvaeIconPng, orvaeIconPngSize)) return false;
  // Set between the two reads: it makes libpng convert to 8-bit RGBA, and PNG_IMAGE_SIZE below
  // depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // Width, height, then ARGB pixels, each in a long, as the property wants
  // on every architecture.
  std::vector<unsigned long> data;
  data.reserve(2 + static_cast<size_t>(image.width) * image.height);
  data.push_back(image.width);
  data.push_back(image.height);
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // Alpha moves from last to first: the bytes 255, 128, 0, 255 become 0xFFFF8000.
    data.push_back((static_cast<unsigned long>(rgba[i + 3]) << 24) | (static_cast<unsigned long>(rgba[i]) << 16) |
                   (static_cast<unsigned long>(rgba[i + 1]) << 8) | rgba[i + 2]);
  }
  Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  return true;
}

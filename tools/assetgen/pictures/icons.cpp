// The icons stage: the program icon at the larger sizes desktops ask for,
// drawn from the same design as the 32-pixel icon of the pictures stage.
#include <cstdio>
#include <filesystem>
#include <string>

#include "assetgen.h"
#include "pictures/pictures.h"

bool generateIcons(const std::string& outDir) {
  for (int size : LARGE_ICON_SIZES) {
    const std::string folder = outDir + "/icons/" + std::to_string(size) + "x" + std::to_string(size);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "assetgen icons: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
      return false;
    }
    const IconCoverage icon = renderIconCoverage(size);
    std::string why;
    if (!writePngFile(folder + "/orvae.png", size, size, iconRgba(icon), &why)) {
      std::fprintf(stderr, "assetgen icons: %s\n", why.c_str());
      return false;
    }
    std::printf("icons: %dx%d/orvae.png, %d x %d samples per pixel\n", size, size, icon.samples, icon.samples);
  }
  return true;
}

// Placeholder stage: no pictures yet.
#include <cstdio>
#include <string>

#include "assetgen.h"
#include "common/emit.h"

bool generatePictures(const std::string& outDir) {
  const std::string h = "#pragma once\n#include \"data/embedded_resource.h\"\n"
                        "extern const EmbeddedResource pictureResources[];\nextern const int pictureResourceCount;\n";
  const std::string c = "#include \"picture_data.h\"\n"
                        "const EmbeddedResource pictureResources[] = {{\"Bitmap\", 0, nullptr, 0}};\n"
                        "const int pictureResourceCount = 0;\n";
  std::printf("pictures: placeholder\n");
  return writeTextFile(outDir + "/picture_data.h", h) && writeTextFile(outDir + "/picture_data.cpp", c);
}

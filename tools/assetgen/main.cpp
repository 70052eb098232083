// assetgen STAGE OUTDIR: runs one stage of the asset generator.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "assetgen.h"

// Exits with 0 when the stage succeeded, 1 when the directory or the stage failed, and 2 for a
// wrong argument count or an unknown stage, so a build can stop on any nonzero code.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: assetgen characters|motion|pictures|dialog|icons OUTDIR\n");
    return 2;
  }
  const std::string stage = argv[1];
  const std::string outDir = argv[2];
  std::error_code ec;
  // An existing directory is no error. This runs before the stage name is checked, so an unknown
  // stage still leaves the directory behind.
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }
  // The steady clock keeps the duration right if the system time changes meanwhile.
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  if (stage == "characters") {
    ok = generateCharacters(outDir);
  } else if (stage == "motion") {
    ok = generateMotion(outDir);
  } else if (stage == "pictures") {
    ok = generatePictures(outDir);
  } else if (stage == "dialog") {
    ok = generateDialog(outDir);
  } else if (stage == "icons") {
    ok = generateIcons(outDir);
  } else {
    std::fprintf(stderr, "assetgen: unknown stage '%s'\n", stage.c_str());
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen %s: %s in %.2f s\n", stage.c_str(), ok ? "done" : "FAILED", seconds);
  return ok ? 0 : 1;
}

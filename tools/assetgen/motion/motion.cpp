// Placeholder stage: every role a two-frame clip holding the bind pose,
// until the clips are written.
#include <cstdio>
#include <string>

#include "assetgen.h"
#include "common/emit.h"

// Writes a header and a source file in which every filled slot points at one shared still clip;
// the boy fills the first six of 15 slots, the girl the first two and the last nine. The order of
// the slots must follow CharacterClips, since they are initialised by position. If the header
// cannot be written the source is not attempted, and the result is false when either write fails.
bool generateMotion(const std::string& outDir) {
  std::string h = "#pragma once\n#include \"character/catalogue.h\"\nextern const CharacterClips boyClips;\n"
                  "extern const CharacterClips girlClips;\n";
  std::string c = "#include \"motion_data.h\"\n"
                  "static const RootTranslation roots[2] = {{0, 70, 0}, {0, 70, 1}};\n"
                  "static const uint8_t types[43] = {0};\n"
                  "static const void* const channels[43] = {nullptr};\n"
                  "static const MotionClip still = {2, roots, types, channels};\n"
                  "const CharacterClips boyClips = {&still, &still, &still, &still, &still, &still, nullptr, nullptr,"
                  " nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};\n"
                  "const CharacterClips girlClips = {&still, &still, nullptr, nullptr, nullptr, nullptr, &still, &still,"
                  " &still, &still, &still, &still, &still, &still, &still};\n";
  std::printf("motion: placeholder clips\n");
  return writeTextFile(outDir + "/motion_data.h", h) && writeTextFile(outDir + "/motion_data.cpp", c);
}

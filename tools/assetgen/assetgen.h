#pragma once
// The asset generator's stages. Each writes its generated sources into
// outDir, prints its report to standard output and returns false (with the
// reason on standard error) on any rule broken, which fails the build.
#include <string>

bool generateCharacters(const std::string& outDir);
bool generateMotion(const std::string& outDir);
bool generatePictures(const std::string& outDir);
// The configuration dialog's template as a resource script.
bool generateDialog(const std::string& outDir);
// The program icon at the sizes beyond 32 pixels, as PNG files under icons/.
bool generateIcons(const std::string& outDir);

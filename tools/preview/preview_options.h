#pragma once
// Options the preview commands share.
#include <cstring>

#include "platform/headless/options.h"

// --character boy|girl into *selchara (1 the boy, 2 the girl).
inline CommandOption characterOption(int* selchara) {
  return {"--character", 1, [=](const char* const* v) -> const char* {
            if (!v[0] || (std::strcmp(v[0], "boy") && std::strcmp(v[0], "girl"))) return "needs boy or girl";
            *selchara = std::strcmp(v[0], "boy") ? 2 : 1;
            return nullptr;
          }};
}

inline const char* characterName(int selchara) { return selchara == 1 ? "boy" : "girl"; }

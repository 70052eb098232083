#pragma once
// Options the preview commands share.
#include <cstring>

#include "platform/headless/options.h"
#include "runtime/saver_settings.h"

// --character boy|girl into *character.
inline CommandOption characterOption(int* character) {
  return {"--character", 1, [=](const char* const* v) -> const char* {
            if (!v[0] || (std::strcmp(v[0], "boy") && std::strcmp(v[0], "girl"))) return "needs boy or girl";
            *character = std::strcmp(v[0], "boy") ? CHARACTER_GIRL : CHARACTER_BOY;
            return nullptr;
          }};
}

inline const char* characterName(int character) { return CHARACTER_NAMES[drawnCharacter(character)]; }

#pragma once
// The eight user settings as one record: the store, the dialogs and the
// options fill it, and the scene reads it from sceneState.settings. It lives
// here, below the shell, so that the drawing code reads the same fields.
#include <cstdint>

struct SaverSettings {
  int32_t characterType;
  int32_t animationSpeed;
  int32_t characterColor;
  int32_t displayBG;
  int32_t adjustBG;
  int32_t displayLogo;
  int32_t crossFade;
  int32_t bgSpeed;
};

// Character Type by its stored numbers; every per-character table has a row
// for each.
enum CharacterType : int32_t {
  CHARACTER_NONE = 0,
  CHARACTER_BOY = 1,
  CHARACTER_GIRL = 2,
};

// The names options and page addresses also take, by CharacterType.
constexpr const char* CHARACTER_NAMES[CHARACTER_GIRL + 1] = {"none", "boy", "girl"};

// The character drawn for a stored Character Type: a value outside the
// three is the default, the boy, so that it never indexes a table. Every
// dialog shows this one, so that what it selects is what the saver draws.
constexpr CharacterType drawnCharacter(int32_t stored) {
  return stored >= CHARACTER_NONE && stored <= CHARACTER_GIRL ? static_cast<CharacterType>(stored) : CHARACTER_BOY;
}

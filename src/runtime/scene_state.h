#pragma once
// The settings in force, written from the stored ones on every tick, and the
// scene-wide values the drawing steps read. The shell writes them; it lives
// below character and scenery so that they read it without reaching up.
#include <cstdint>

#include "runtime/saver_settings.h"

struct SceneState {
  // The stored settings as they are drawn (applySettings): characterType is
  // always one of the three, characterColor is 1 whenever displayBG is 0.
  SaverSettings settings;
  float characterGrey;
  int32_t windowWidth;
  int32_t windowHeight;
  uint32_t sceneryTextures[5];
  uint32_t characterTexture;
};

extern SceneState sceneState;

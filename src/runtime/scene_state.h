#pragma once
// The run-time switches written from the settings on every tick and the
// scene-wide values the drawing steps read. The shell writes them; it lives
// below character and scenery so that they read it without reaching up.
#include <cstdint>

struct SceneState {
  int32_t selchara;
  int32_t animationSpeed;
  int32_t whiteCharacter;
  int32_t showBackground;
  int32_t fitBackground;
  int32_t crossFade;
  int32_t backgroundInterval;
  int32_t showLogo;
  float characterGrey;
  int32_t windowWidth;
  int32_t windowHeight;
  uint32_t sceneryTextures[5];
  uint32_t characterTexture;
};

extern SceneState sceneState;

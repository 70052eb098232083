#pragma once
// What must hold after every tick of the saver scene, checked from the
// outside: the motion player inside its clip, finite bone matrices, a
// heading that only turns about the vertical, finite positions and camera,
// the slideshow and overlay counters in range and moving by one, and the
// number of random draws the behaviour and the overlay make. For long runs
// (orvae-headless run --check); costs a few microseconds a tick.
#include <cstdint>

#include "base/validation.h"
#include "motion/clip.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"

// The state before a tick that the checks after it compare against.
struct SceneCheck {
  bool primed;
  uint32_t random;
  int32_t character;  // builtCharacter()
  int32_t behaviourState, decisionCountdown;
  const MotionClip* clip;
  float frame, speed;
  SlideshowState slideshow;
  OverlayState overlay;
};

// Records the state a tick starts from; call it after sceneCreate and
// again after every checked tick.
void primeSceneCheck(SceneCheck* check);

// Checks the state sceneTick left against the one primed before it. False
// with the first rule broken and its values in why. Primes itself for the
// next tick either way.
bool checkSceneTick(SceneCheck* check, ValidationMessage* why);

// The name of the role the clip plays for the character the scene was built
// for ("walk", "stopRun"), "none" for no clip, "?" for a foreign one.
const char* playingClipName(const MotionClip* clip);

// Resident memory of this process in kilobytes, 0 when it cannot be read.
long residentKilobytes();

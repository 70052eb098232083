#pragma once
// The camera that follows the character: the eye keeps it between 2.56 and
// 15.36 units, rising as it comes near; the target eases toward it.
#include "motion/math.h"

struct CameraState {
  Vec4 eye;
  Vec4 target;
  Vec4 goalEye;
};

// The one camera of the process; goalEye starts at zero.
extern CameraState cameraState;

// Eye and target to their starting places; goalEye is left alone.
void resetCamera();

// One tick of the follow, toward the character's position (engine space).
void updateCamera(const Vec4& characterPosition);

#include "scenery/camera.h"

namespace {

constexpr float NEAR_LIMIT = 2.56f;
constexpr float FAR_LIMIT = 15.36f;
constexpr float RISE_DISTANCE = 3.84f;
constexpr float EYE_HEIGHT = -1.0f;  // y points down: -1 is above the floor
constexpr float EYE_SHARE = 0.1f;
constexpr float TARGET_SHARE = 0.3f;
constexpr float TARGET_FALLOFF = 0.0651041716f;

}  // namespace

CameraState cameraState = {};

void resetCamera() {
  cameraState.eye = {0.0f, -0.8f, 2.56f, 1.0f};
  cameraState.target = {0.0f, -0.8f, 0.0f, 1.0f};
}

void updateCamera(const Vec4& characterPosition) {
  CameraState& c = cameraState;
  const Vec4& p = characterPosition;

  const float d = vec3Distance(p, c.eye);
  // Out of the band: a new goal on the line to the character at the band's
  // edge. With the character exactly at the eye there is no line; the goal
  // stays.
  if ((d > FAR_LIMIT || d < NEAR_LIMIT) && d > 0.0f) {
    const float limit = d > FAR_LIMIT ? FAR_LIMIT : NEAR_LIMIT;
    Vec4 toCharacter;
    vec4Sub(toCharacter, p, c.eye);
    toCharacter.w = 0.0f;
    vec3Scale(toCharacter, toCharacter, (d - limit) / d);
    vec4Add(c.goalEye, c.eye, toCharacter);
  }

  // The eye rises as the character comes close.
  c.eye.y = d >= RISE_DISTANCE ? EYE_HEIGHT : (d - RISE_DISTANCE) * 0.5f + EYE_HEIGHT;

  Vec4 step;
  vec3Sub(step, c.goalEye, c.eye);
  vec3Scale(step, step, EYE_SHARE);
  vec3Add(c.eye, c.eye, step);

  // Brisk while the target is near the eye, still at 15.36 from it, and
  // unbounded below: past that distance the share grows again.
  const float e = vec3Distance(c.target, c.eye);
  float t = (FAR_LIMIT - e) * TARGET_FALLOFF;
  if (t > 1.0f) t = 1.0f;
  const float t4 = t * t * t * t;
  vec3Sub(step, p, c.target);
  vec3Scale(step, step, TARGET_SHARE * t4);
  vec3Add(c.target, c.target, step);
}

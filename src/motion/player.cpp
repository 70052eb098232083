#include "motion/player.h"

#include <cassert>
#include <cmath>

#include "base/trace.h"

namespace {

constexpr MotionPlayer PLAYER_AT_START = {
    {0.0f, 0.0f, 0.0f, 1.0f},  // position
    {0.0f, 0.0f, 0.0f, 1.0f},  // lastRootTranslation
    {0.0f, 0.0f, 0.0f, 0.0f},  // rootStep
    {0.0f, 0.0f, 0.0f, 1.0f},  // heading
    0.0f,                      // frame
    nullptr,                   // clip
    0,                         // turnWord
    0,                         // blendTicks
    1.0f,                      // speed
    nullptr,                   // boneTable
    0,                         // blendCounter
    {},                        // lastPose
    0,                         // firstTick
};

}  // namespace

MotionPlayer motionPlayer = PLAYER_AT_START;

void resetPlayer(MotionPlayer& player) { player = PLAYER_AT_START; }

void startClip(MotionPlayer& player, const MotionClip* clip, int turnWord, float speed, int blendTicks) {
  assert(clip && clip->frameCount >= 2);
  // One subtraction at the wrap must bring the frame back into range.
  assert(speed >= 0.0f && speed < static_cast<float>(clip->frameCount - 1));
  player.clip = clip;
  player.turnWord = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(turnWord)));
  player.speed = speed;
  player.blendTicks = blendTicks;
  player.blendCounter = 0;
  player.firstTick = 1;
  // The overshoot of a wrap carries over into the new clip.
  player.frame = player.frame - std::trunc(player.frame);
}

int tickPlayer(Mat4* out, MotionPlayer& player) {
  assert(player.clip && player.boneTable);
  const MotionClip& clip = *player.clip;
  const int n = countBones(player.boneTable);
  assert(n <= MAX_BONES);
  trace("%f ---- skn %d\n", player.frame, n);

  PoseEntry pose[MAX_BONES];
  samplePose(pose, clip, player.frame, n, player.boneTable);
  Vec4 root = player.lastRootTranslation;
  sampleRootTranslation(root, clip, player.frame);
  applyHeading(pose, player.heading, n, player.boneTable);

  if (player.blendCounter < player.blendTicks) {
    const float t = static_cast<float>(player.blendCounter) / static_cast<float>(player.blendTicks);
    // The new pose weighs t; the shown one is negated where it disagrees.
    blendPoses(pose, pose, player.lastPose, t, n);
    trace(" inter %f\n", t);
    ++player.blendCounter;
  }
  // Cumulative: the next tick blends from what is on screen now.
  copyPose(player.lastPose, pose, n);

  if (player.firstTick == 0) {
    // On a clip's first tick the last step of the clip before is reused.
    Mat4 turn;
    quatToMat4(turn, player.heading);
    Vec4 delta;
    vec4Sub(delta, root, player.lastRootTranslation);
    mat4TransformPoint(player.rootStep, turn, delta);
  }
  vec3Add(player.position, player.position, player.rootStep);
  // Height is taken from the clip, never accumulated.
  player.position.y = root.y;

  evaluateSkeleton(out, player.boneTable, pose, player.position);
  player.firstTick = 0;
  player.lastRootTranslation = root;

  player.frame += player.speed;
  const int last = clip.frameCount - 1;
  if (player.frame >= static_cast<float>(last)) {
    player.frame -= static_cast<float>(last);
    // Continue from the loop's end into its start without a jump.
    Vec4 end, start, loop;
    clipRootTranslation(end, clip, last);
    clipRootTranslation(start, clip, 0);
    vec3Sub(loop, end, start);
    vec3Sub(player.lastRootTranslation, player.lastRootTranslation, loop);
    turnPlayer(player, player.turnWord);
    return 1;
  }
  return 0;
}

void turnPlayer(MotionPlayer& player, int angle) {
  static constexpr Vec4 FORWARD = {0.0f, 0.0f, 1.0f, 0.0f};
  static constexpr Vec4 Y_AXIS = {0.0f, 1.0f, 0.0f, 0.0f};
  quatTurn(player.heading, angle);
  Mat4 m;
  quatToMat4(m, player.heading);
  Vec4 f;
  mat4TransformPoint(f, m, FORWARD);
  f.y = 0.0f;
  vec3Normalize(f, f);
  // Rebuilt as a pure y rotation every time, so no error accumulates; the
  // price is the quantisation to even angle units.
  const int a = static_cast<int>(-std::atan2(f.x, f.z) * RADIANS_TO_ANGLE);
  quatFromAxisAngle(player.heading, a, Y_AXIS);
}

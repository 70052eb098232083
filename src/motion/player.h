#pragma once
// The motion player: plays one clip, blends in from the last shown pose,
// moves the character by root motion and heading.
#include <cstdint>

#include "motion/clip.h"
#include "motion/pose.h"
#include "motion/skeleton.h"

struct MotionPlayer {
  Vec4 position;
  Vec4 lastRootTranslation;
  Vec4 rootStep;
  Quat heading;
  float frame;
  const MotionClip* clip;
  int16_t turnWord;
  int32_t blendTicks;
  float speed;
  const BoneRecord* boneTable;
  int32_t blendCounter;
  PoseEntry lastPose[MAX_BONES];
  int32_t firstTick;
};

// The one player of the process.
extern MotionPlayer motionPlayer;

// Puts a player back to its program-start values.
void resetPlayer(MotionPlayer& player);

void startClip(MotionPlayer& player, const MotionClip* clip, int turnWord, float speed, int blendTicks);
// Returns 1 when the clip wrapped during this tick. out holds one Mat4 per
// bone of player.boneTable.
int tickPlayer(Mat4* out, MotionPlayer& player);
void turnPlayer(MotionPlayer& player, int angle);

#pragma once
// Whole poses: sampling at whole and fractional frames, heading, blending.
#include "motion/clip.h"
#include "motion/skeleton.h"

// Half turn about z carrying data axes into engine space.
extern const Quat rootFlip;

void sampleFrame(PoseEntry* pose, const MotionClip& clip, int frame, int count, const BoneRecord* table);
// Caller guarantees 0 <= frame < frameCount - 1.
void samplePose(PoseEntry* pose, const MotionClip& clip, float frame, int count, const BoneRecord* table);
// Writes x, y, z of out; w is left as it was.
void sampleRootTranslation(Vec4& out, const MotionClip& clip, float frame);
// t is the weight of a; out may alias a or b.
void blendPoses(PoseEntry* out, const PoseEntry* a, const PoseEntry* b, float t, int count);
void applyHeading(PoseEntry* pose, const Quat& heading, int count, const BoneRecord* table);
void copyPose(PoseEntry* dst, const PoseEntry* src, int count);

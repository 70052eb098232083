/*
 * Builds whole poses from a clip at fractional frames and mixes them. samplePose decodes one or
 * both neighbouring frames through sampleFrame, which also carries the top-level bones into engine
 * space, and blends the two. applyHeading belongs after sampling, since it turns those same bones
 * on top of that half turn. blendPoses works per bone and so serves any two poses of equal count.
 */
#include "motion/pose.h"

#include <cassert>

#include "base/trace.h"

const Quat rootFlip = {0.0f, 0.0f, -1.0f, 0.0f};

void sampleFrame(PoseEntry* pose, const MotionClip& clip, int frame, int count, const BoneRecord* table) {
  assert(count >= 0 && count <= MAX_BONES);
  for (int b = 0; b < count; ++b) decodeChannel(pose[b], clip, b, frame);
  if (count <= 0) return;
  // Top-level bones: their own rotation first, then the half turn into
  // engine space.
  for (int b = 0; b != -1; b = table[b].nextSibling)
    if (b < count) quatMul(pose[b].rotation, rootFlip, pose[b].rotation);
}

void samplePose(PoseEntry* pose, const MotionClip& clip, float frame, int count, const BoneRecord* table) {
  assert(frame >= 0.0f && frame < static_cast<float>(clip.frameCount - 1));
  const int i = static_cast<int>(frame);
  const float f = frame - static_cast<float>(i);
  // On a whole frame one decode straight into pose is enough, without the two temporary poses.
  if (f == 0.0f) {
    trace("get %d\n", i);
    sampleFrame(pose, clip, i, count, table);
    return;
  }
  trace("get %d-%d\n", i, i + 1);
  PoseEntry a[MAX_BONES];
  PoseEntry b[MAX_BONES];
  sampleFrame(a, clip, i, count, table);
  sampleFrame(b, clip, i + 1, count, table);
  // The nearer keyframe keeps its sign; at exactly one half, frame i + 1.
  if (f < 0.5f)
    blendPoses(pose, a, b, 1.0f - f, count);
  else
    blendPoses(pose, b, a, f, count);
}

void sampleRootTranslation(Vec4& out, const MotionClip& clip, float frame) {
  const int i = static_cast<int>(frame);
  const float f = frame - static_cast<float>(i);
  Vec4 ti, tn;
  clipRootTranslation(ti, clip, i);
  // Read even when f is 0, so frame must stay below frameCount - 1.
  clipRootTranslation(tn, clip, i + 1);
  // The weight belongs to ti: frame 2.25 takes 0.75 of frame 2 and 0.25 of frame 3.
  vec3Lerp(out, ti, tn, 1.0f - f);
}

void blendPoses(PoseEntry* out, const PoseEntry* a, const PoseEntry* b, float t, int count) {
  const float u = 1.0f - t;
  for (int i = 0; i < count; ++i) {
    // The cast drops the fraction: aux 10 and 20 at t = 0.25 give 17.5, stored as 17.
    const int aux = static_cast<int>(static_cast<float>(a[i].aux) * t + static_cast<float>(b[i].aux) * u);
    quatLerp(out[i].rotation, a[i].rotation, b[i].rotation, t);
    out[i].aux = aux;
  }
}

void applyHeading(PoseEntry* pose, const Quat& heading, int count, const BoneRecord* table) {
  for (int b = 0; b < count; ++b)
    if (table[b].parent == -1) quatMul(pose[b].rotation, heading, pose[b].rotation);
}

void copyPose(PoseEntry* dst, const PoseEntry* src, int count) {
  for (int i = 0; i < count; ++i) dst[i] = src[i];
}

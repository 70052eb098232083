#pragma once
// Quality figures of clips as the runtime plays them: decoded with
// sampleFrame (decodeChannel and rootFlip), evaluated with evaluateSkeleton,
// in metres and degrees. The generator prints them; tests assert them.
#include <string>
#include <vector>

#include "motion/rig.h"
#include "motion/skeleton.h"

struct ClipMetrics {
  int frames = 0;
  double travel[3] = {0, 0, 0};                   // engine units, last frame minus first
  double rootHeightStart = 0, rootHeightEnd = 0;  // engine y (down)
  double skateMeanMm = 0, skateMaxMm = 0;
  int plantedPairs = 0;
  double plantedHeightMm = 0;                 // largest |height| of a planted sole point
  double encodeMaxMm = -1, encodeP99Mm = -1;  // against the source, when given
  double seamDeg = 0;                         // loops: largest per-bone rotation gap
  double seamVelocityDeg = 0;  // loops: change of per-frame rotation at the seam beyond the clip's own largest
  double seamRootVelocity =
      0;  // loops: change of the root's per-frame step at the seam beyond the clip's own largest, metres
  double kneeMinDeg = 0, kneeMaxDeg = 0, elbowMinDeg = 0, elbowMaxDeg = 0;
  double hingeOffAxisDeg = 0;  // hinge bones: largest rotation about any axis but z
  double rangeExcessDeg = 0;   // largest excess over the human range table
  std::string rangeWorst;      // the joint that has it
};

// Whole-frame pose in data space through the runtime: world rotations
// (Hamilton, data axes) and joint positions (data units) with the root at the
// clip's root translation.
struct PlayedFrame {
  std::vector<QD> local;  // decoded local rotations (data axes for bones 0 and 34)
  std::vector<QD> world;
  std::vector<V3> joint;
  std::vector<int> aux;
  V3 root;
};
PlayedFrame playFrame(const MotionClip& clip, const BoneRecord* table, int frame);

ClipMetrics measureClip(const MotionClip& clip, const BoneRecord* table, const Rig& rig, bool loop,
                        const RawClip* source);

struct JoinMetrics {
  double maxGapDeg = 0;    // every bone
  double majorGapDeg = 0;  // trunk and limbs, not hands, hair or cloth
  std::string worstMajor;
  double bodyGapDeg = 0;  // major bones but the free-swinging upper and lower arms
  std::string worstBody;
  double heightGapMm = 0;
  // With a blend: the player eases from the shown pose into b over the blend's
  // ticks. The largest step a major bone makes in one tick of it, beyond the
  // fastest step that bone makes in either clip: what shows as a jerk.
  double blendJerkDeg = 0;
  std::string worstBlend;
};
// The last frame of a against the first of b; afterTurn when a is played with
// a half-turn word (b then starts turned by half a turn). blendTicks as the
// behaviour blends b in (0: cut).
JoinMetrics measureJoin(const MotionClip& a, const MotionClip& b, const BoneRecord* table, bool afterTurn,
                        int blendTicks = 0);

bool isMajorBone(int bone);
// Upper and lower arms: they swing free, so a gap there moves no planted foot.
bool isArmBone(int bone);

// How the hands swing beside a gait loop: each hand's wrist along the
// heading, measured from the hip joints' midpoint, in cm (data units).
struct ArmSwingMetrics {
  double frontCm[2] = {0, 0}, backCm[2] = {0, 0};  // farthest ahead, farthest behind (positive)
  double behindShare[2] = {0, 0};                  // share of frames with the wrist behind the hips
  double elbowMinDeg[2] = {0, 0}, elbowMaxDeg[2] = {0, 0};
};
ArmSwingMetrics measureArmSwing(const MotionClip& clip, const BoneRecord* table);

// How a gait carries its weight, in data units and degrees.
struct GaitMetrics {
  double hipDropPct = 0;            // lowest root below the standing hip height, % of it
  double strikeKneeDeg = 0;         // largest knee bend at the first frame of a heel contact
  int strikes = 0;                  // heel strikes seen
  double leanDeg = 0;               // mean forward lean of the hips-to-neck line from the vertical
  int flightFrames = 0;             // frames with no contact and every sole point off the ground
  double headPitchDeg[2] = {0, 0};  // least and most the face turns down from level (positive bows)
};
GaitMetrics measureGait(const MotionClip& clip, const BoneRecord* table, const Rig& rig);

// A part of the body as an ellipsoid carried by one bone: centre from the
// bone's joint and radii along the axes of its bind frame, data units.
struct BodyVolume {
  int bone;
  V3 centre, radii;
};
struct LimbClearance {
  double depth = -1e9;  // deepest a limb reaches inside, a share of the radii; below zero it stays clear
  int frame = -1;
};
// How far a limb segment, joint of `from` to joint of `to` thickened by
// limbRadius, reaches into the volume over the clip.
LimbClearance measureLimbClearance(const MotionClip& clip, const BoneRecord* table, const Rig& rig,
                                   const BodyVolume& volume, int from, int to, double limbRadius);

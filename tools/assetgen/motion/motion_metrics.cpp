#include "motion/motion_metrics.h"

#include <algorithm>
#include <cmath>

#include "base/trace.h"
#include "motion/pose.h"

namespace {

const QD FLIP{0, 0, 1, 0};       // rootFlip in the usual convention
const QD HALF_TURN{0, 1, 0, 0};  // half a turn about the vertical

// Negating x and y is the same half turn about z as FLIP, so joints and rotations end up in one
// frame. Dividing by 0.01 makes an engine height of -0.7 a data height of 70.
V3 engineToData(const Vec4& v) { return {-v.x / 0.01, -v.y / 0.01, v.z / 0.01}; }

struct Range {
  int bone;
  double maxDeg;
  const char* name;
};
// Largest rotation away from the bind pose that a person manages, per joint.
const Range RANGES[] = {
    {SPINE, 35, "spine"},
    {CHEST, 35, "chest"},
    {NECK, 50, "neck"},
    {HEAD, 60, "head"},
    {CLAVICLE_L, 35, "clavicle"},
    {CLAVICLE_R, 35, "clavicle"},
    {UPPER_ARM_L, 170, "shoulder"},
    {UPPER_ARM_R, 170, "shoulder"},
    {HAND_L, 80, "wrist"},
    {HAND_R, 80, "wrist"},
    {FINGERS_L, 100, "fingers"},
    {FINGERS_R, 100, "fingers"},
    {THUMB_L, 60, "thumb"},
    {THUMB_R, 60, "thumb"},
    {THIGH_L, 125, "hip"},
    {THIGH_R, 125, "hip"},
    {FOOT_L, 60, "ankle"},
    {FOOT_R, 60, "ankle"},
    {TOE_L, 70, "toe"},
    {TOE_R, 70, "toe"},
};

// Signed turn about z. A quaternion and its negative are the same rotation, so w is first made
// non-negative: z = -0.5, w = -0.866 reads as 60 degrees instead of -300.
double hingeAngle(const QD& q) {
  QD h = q;
  if (h.w < 0) h = {-h.x, -h.y, -h.z, -h.w};
  return 2.0 * std::atan2(h.z, h.w);
}

}  // namespace

// Decides which joints count towards majorGapDeg in measureJoin; the others still count towards
// maxGapDeg.
bool isMajorBone(int b) {
  switch (b) {
    case HIPS:
    case SPINE:
    case CHEST:
    case NECK:
    case HEAD:
    case UPPER_ARM_L:
    case FORE_ARM_L:
    case UPPER_ARM_R:
    case FORE_ARM_R:
    case THIGH_L:
    case SHIN_L:
    case FOOT_L:
    case THIGH_R:
    case SHIN_R:
    case FOOT_R:
      return true;
    default:
      return false;
  }
}

PlayedFrame playFrame(const MotionClip& clip, const BoneRecord* table, int frame) {
  const int n = countBones(table);
  PlayedFrame out;
  out.local.resize(n);
  out.world.resize(n);
  out.joint.resize(n);
  out.aux.resize(n);
  // Keeps the pose code from tracing while it is used for measuring; the sink is reset once the
  // skeleton is evaluated.
  setTraceSink(nullptr, nullptr);
  PoseEntry pose[MAX_BONES];
  for (int b = 0; b < n; ++b) {
    // Starts each bone from no rotation and aux 0, so nothing carries over from the bone before.
    PoseEntry e{0, {0, 0, 0, 1}};
    decodeChannel(e, clip, b, frame);
    out.local[b] = fromEngine(e.rotation);
    out.aux[b] = e.aux;
  }
  sampleFrame(pose, clip, frame, n, table);
  Vec4 position{0, 0, 0, 1};
  clipRootTranslation(position, clip, frame);
  std::vector<Mat4> m(n);
  resetMatrixStack();
  resetQuaternionStack();
  evaluateSkeleton(m.data(), table, pose, position);
  resetTraceSink();
  out.root = engineToData(position);
  for (int b = 0; b < n; ++b) {
    const Mat4& r = m[b];
    // The first three rows are the bone's axes and the fourth its position. Normalizing drops any
    // scale before the axes are made into a quaternion.
    const V3 c0{r.m[0][0], r.m[0][1], r.m[0][2]}, c1{r.m[1][0], r.m[1][1], r.m[1][2]},
        c2{r.m[2][0], r.m[2][1], r.m[2][2]};
    out.world[b] = conj(FLIP) * quatFromColumns(normalized(c0), normalized(c1), normalized(c2));
    out.joint[b] = engineToData({r.m[3][0], r.m[3][1], r.m[3][2], 1});
  }
  return out;
}

// The clip needs at least one frame, as the first and last are read without a check. Travel and
// root heights stay in the clip's own units, while the measurements from played frames use data
// units.
ClipMetrics measureClip(const MotionClip& clip, const BoneRecord* table, const Rig& rig, bool loop,
                        const RawClip* source) {
  ClipMetrics m;
  const int n = clip.frameCount;
  m.frames = n;
  std::vector<PlayedFrame> frames;
  frames.reserve(n);
  for (int f = 0; f < n; ++f) frames.push_back(playFrame(clip, table, f));
  Vec4 a{}, z{};
  clipRootTranslation(a, clip, 0);
  clipRootTranslation(z, clip, n - 1);
  m.travel[0] = z.x - a.x;
  m.travel[1] = z.y - a.y;
  m.travel[2] = z.z - a.z;
  m.rootHeightStart = a.y;
  m.rootHeightEnd = z.y;

  // Planted sole points: the foot's aux byte says which.
  double skateSum = 0;
  for (int side = 0; side < 2; ++side) {
    const int foot = side == 0 ? FOOT_L : FOOT_R;
    auto point = [&](const PlayedFrame& p, const V3& local) { return p.joint[foot] + rotate(p.world[foot], local); };
    for (int f = 0; f < n; ++f) {
      const int flags = frames[f].aux[foot];
      for (int k = 0; k < 2; ++k) {
        const uint8_t bit = k == 0 ? CONTACT_HEEL : CONTACT_BALL;
        if (!(flags & bit)) continue;
        const V3 local = k == 0 ? rig.heelLocal : rig.ballLocal;
        const V3 p = point(frames[f], local);
        m.plantedHeightMm = std::max(m.plantedHeightMm, std::fabs(p.y) * 10);
        // A slide is counted only where the same sole point is down in two successive frames, so
        // landing and lifting do not count as skating. Only the horizontal part is taken: a ball
        // moving from x = 12.0 to 12.3 gives 3 mm.
        if (f + 1 < n && (frames[f + 1].aux[foot] & bit)) {
          const V3 q = point(frames[f + 1], local);
          const double d = std::hypot(q.x - p.x, q.z - p.z) * 10;
          skateSum += d;
          m.skateMaxMm = std::max(m.skateMaxMm, d);
          ++m.plantedPairs;
        }
      }
    }
  }
  m.skateMeanMm = m.plantedPairs ? skateSum / m.plantedPairs : 0;

  // Without a source of the same length the encoding errors keep their initial values.
  if (source && static_cast<int>(source->frames.size()) == n) {
    std::vector<double> errors;
    // Points 10 units out along each axis make a wrong rotation show as distance even where the
    // joint itself is in place: one degree moves a probe at right angles to the turn by about 1.7
    // mm.
    const V3 probes[3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    for (int f = 0; f < n; ++f) {
      const SolvedPose& s = source->frames[f];
      for (int b = 0; b < BONE_COUNT; ++b)
        for (const V3& v : probes) {
          const V3 want = s.joint[b] + rotate(s.world[b], v);
          const V3 got = frames[f].joint[b] + rotate(frames[f].world[b], v);
          errors.push_back(length(got - want) * 10);
        }
    }
    std::sort(errors.begin(), errors.end());
    m.encodeMaxMm = errors.back();
    // Relies on the sort above. With 1000 errors the index is 0.99 * 999, cut down to 989.
    m.encodeP99Mm = errors[static_cast<size_t>(0.99 * static_cast<double>(errors.size() - 1))];
  }

  // Three frames are the fewest that hold one change of speed inside the clip to compare the seam
  // with.
  if (loop && n >= 3) {
    for (int b = 0; b < BONE_COUNT; ++b) {
      const QD q0 = frames[0].local[b], q1 = frames[1].local[b];
      const QD qa = frames[n - 2].local[b], qz = frames[n - 1].local[b];
      m.seamDeg = std::max(m.seamDeg, angleBetween(q0, qz) / DEG);
      // The change of per-frame rotation across the seam, beyond the largest
      // change the clip makes anywhere inside: zero when the seam is as smooth
      // as the motion itself.
      double inside = 0;
      for (int f = 1; f + 1 < n; ++f) {
        const QD p = frames[f - 1].local[b], q = frames[f].local[b], r = frames[f + 1].local[b];
        inside = std::max(inside, angleBetween(conj(p) * q, conj(q) * r) / DEG);
      }
      // The last frame repeats the first, so the steps on either side of the seam are n - 2 to n -
      // 1 and 0 to 1; the step from last to first is no motion at all. A change of 1.5 degrees
      // here against 1.2 inside gives an excess of 0.3.
      const double across = angleBetween(conj(qa) * qz, conj(q0) * q1) / DEG;
      m.seamVelocityDeg = std::max(m.seamVelocityDeg, across - inside);
    }
    const V3 r0 = frames[0].root, r1 = frames[1].root, ra = frames[n - 2].root, rz = frames[n - 1].root;
    double inside = 0;
    for (int f = 1; f + 1 < n; ++f)
      inside = std::max(inside, length((frames[f].root - frames[f - 1].root) - (frames[f + 1].root - frames[f].root)));
    m.seamRootVelocity = std::max(0.0, length((rz - ra) - (r1 - r0)) - inside) * 0.01;
  }

  m.kneeMinDeg = m.elbowMinDeg = 1e9;
  m.kneeMaxDeg = m.elbowMaxDeg = -1e9;
  for (const PlayedFrame& p : frames) {
    for (int b : {SHIN_L, SHIN_R, FORE_ARM_L, FORE_ARM_R, TOE_L, TOE_R, FINGERS_L, FINGERS_R}) {
      // Taking out the bind rotation leaves the joint's own bend, which for these bones should be
      // about z alone.
      const QD rel = conj(rig.bindLocal[b]) * p.local[b];
      const double angle = hingeAngle(rel) / DEG;
      // A pure turn about z has x and y at 0 and gives 0 here. The min keeps rounding from pushing
      // asin past 1.
      const double off = 2 * std::asin(std::min(1.0, std::hypot(rel.x, rel.y))) / DEG;
      m.hingeOffAxisDeg = std::max(m.hingeOffAxisDeg, off);
      if (b == SHIN_L || b == SHIN_R) {
        m.kneeMinDeg = std::min(m.kneeMinDeg, angle);
        m.kneeMaxDeg = std::max(m.kneeMaxDeg, angle);
      } else if (b == FORE_ARM_L || b == FORE_ARM_R) {
        m.elbowMinDeg = std::min(m.elbowMinDeg, angle);
        m.elbowMaxDeg = std::max(m.elbowMaxDeg, angle);
      }
    }
    for (const Range& r : RANGES) {
      const double angle = angleBetween(rig.bindLocal[r.bone], p.local[r.bone]) / DEG;
      // The name changes only together with a larger excess, so rangeWorst belongs to the worst
      // joint over all frames.
      if (angle - r.maxDeg > m.rangeExcessDeg) {
        m.rangeExcessDeg = angle - r.maxDeg;
        m.rangeWorst = r.name;
      }
    }
  }
  return m;
}

namespace {

// Each bone's largest local turn from one frame to the next in a clip.
std::vector<double> fastestSteps(const MotionClip& clip, const BoneRecord* table) {
  std::vector<double> fastest;
  PlayedFrame before = playFrame(clip, table, 0);
  fastest.assign(before.local.size(), 0.0);
  for (int f = 1; f < clip.frameCount; ++f) {
    PlayedFrame now = playFrame(clip, table, f);
    for (size_t bone = 0; bone < fastest.size(); ++bone)
      fastest[bone] = std::max(fastest[bone], angleBetween(before.local[bone], now.local[bone]) / DEG);
    before = std::move(now);
  }
  return fastest;
}

// The player's blend: each tick the shown pose moves a share k / ticks of the
// way to b's frame k, so a gap is spread over the ticks rather than cut.
void measureBlend(JoinMetrics& j, std::vector<QD> shown, const MotionClip& a, const MotionClip& b,
                  const BoneRecord* table, int ticks) {
  const std::vector<double> ownA = fastestSteps(a, table), ownB = fastestSteps(b, table);
  for (int k = 0; k <= ticks; ++k) {
    const PlayedFrame next = playFrame(b, table, std::min(k, b.frameCount - 1));
    const double t = static_cast<double>(k) / ticks;
    for (size_t bone = 0; bone < shown.size(); ++bone) {
      const QD now = k == ticks ? next.local[bone] : slerp(shown[bone], next.local[bone], t);
      const double jerk = angleBetween(shown[bone], now) / DEG - std::max(ownA[bone], ownB[bone]);
      if (isMajorBone(static_cast<int>(bone)) && jerk > j.blendJerkDeg) {
        j.blendJerkDeg = jerk;
        j.worstBlend = std::to_string(bone) + " at tick " + std::to_string(k);
      }
      shown[bone] = now;
    }
  }
}

}  // namespace

bool isArmBone(int b) { return b == UPPER_ARM_L || b == FORE_ARM_L || b == UPPER_ARM_R || b == FORE_ARM_R; }

JoinMetrics measureJoin(const MotionClip& a, const MotionClip& b, const BoneRecord* table, bool afterTurn,
                        int blendTicks) {
  JoinMetrics j;
  const PlayedFrame end = playFrame(a, table, a.frameCount - 1);
  const PlayedFrame start = playFrame(b, table, 0);
  const int n = static_cast<int>(end.local.size());
  std::vector<QD> shown(n);
  for (int bone = 0; bone < n; ++bone) {
    QD from = end.local[bone];
    if (afterTurn && table[bone].parent < 0) from = HALF_TURN * from;
    shown[bone] = from;
    const double gap = angleBetween(from, start.local[bone]) / DEG;
    j.maxGapDeg = std::max(j.maxGapDeg, gap);
    if (isMajorBone(bone) && gap > j.majorGapDeg) {
      j.majorGapDeg = gap;
      j.worstMajor = std::to_string(bone);
    }
    if (isMajorBone(bone) && !isArmBone(bone) && gap > j.bodyGapDeg) {
      j.bodyGapDeg = gap;
      j.worstBody = std::to_string(bone);
    }
  }
  j.heightGapMm = std::fabs(end.root.y - start.root.y) * 10;
  if (blendTicks > 0) measureBlend(j, std::move(shown), a, b, table, blendTicks);
  return j;
}

ArmSwingMetrics measureArmSwing(const MotionClip& clip, const BoneRecord* table) {
  ArmSwingMetrics m;
  for (int side = 0; side < 2; ++side) {
    // Both start far below any real value. A hand that never passes behind the hips therefore ends
    // with a negative backCm.
    m.frontCm[side] = m.backCm[side] = -1e9;
    m.elbowMinDeg[side] = 1e9;
    m.elbowMaxDeg[side] = -1e9;
  }
  for (int f = 0; f < clip.frameCount; ++f) {
    const PlayedFrame p = playFrame(clip, table, f);
    const V3 hips = (p.joint[THIGH_L] + p.joint[THIGH_R]) * 0.5;
    const V3 heading = rotate(p.world[HIPS], V3{0, 0, 1});
    // Flattened to the ground, so a tilted pelvis does not change the measured reach. The heading
    // must not be vertical.
    const V3 ahead = normalized(V3{heading.x, 0, heading.z});
    for (int side = 0; side < 2; ++side) {
      const int hand = side == 0 ? HAND_L : HAND_R, fore = side == 0 ? FORE_ARM_L : FORE_ARM_R;
      const double along = dot(p.joint[hand] - hips, ahead);
      m.frontCm[side] = std::max(m.frontCm[side], along);
      m.backCm[side] = std::max(m.backCm[side], -along);
      if (along < 0) m.behindShare[side] += 1.0 / clip.frameCount;
      // The elbow as flexion from a straight arm, the rest bend included.
      const V3 upper = p.joint[fore] - p.joint[fore - 1], lower = p.joint[hand] - p.joint[fore];
      const double bend = std::acos(std::clamp(dot(normalized(upper), normalized(lower)), -1.0, 1.0)) / DEG;
      m.elbowMinDeg[side] = std::min(m.elbowMinDeg[side], bend);
      m.elbowMaxDeg[side] = std::max(m.elbowMaxDeg[side], bend);
    }
  }
  return m;
}

GaitMetrics measureGait(const MotionClip& clip, const BoneRecord* table, const Rig& rig) {
  GaitMetrics m;
  const int n = clip.frameCount;
  double lowest = 1e9, lean = 0;
  m.headPitchDeg[0] = 1e9;
  m.headPitchDeg[1] = -1e9;
  // A foot already down in frame 0 is not a strike, since its landing was not seen; frame 0 only
  // fills this in for the next.
  uint8_t before[2] = {0, 0};
  for (int f = 0; f < n; ++f) {
    const PlayedFrame p = playFrame(clip, table, f);
    lowest = std::min(lowest, p.root.y);
    // With the bind rotation taken out, the hips in their bind pose face +z.
    const V3 heading = rotate(p.world[HIPS] * conj(rig.bindWorld[HIPS]), V3{0, 0, 1});
    const V3 ahead = normalized(V3{heading.x, 0, heading.z});
    const V3 trunk = p.joint[NECK] - p.joint[HIPS];
    // Dividing by n in each frame makes the sum a mean. Leaning forward is positive: a neck 10
    // ahead of the hips and 57 above them is about 10 degrees.
    lean += std::atan2(dot(trunk, ahead), trunk.y) / DEG / n;
    const V3 face = rotate(p.world[HEAD] * conj(rig.bindWorld[HEAD]), V3{0, 0, 1});
    // Positive when the face points down.
    const double pitch = std::atan2(-face.y, std::hypot(face.x, face.z)) / DEG;
    m.headPitchDeg[0] = std::min(m.headPitchDeg[0], pitch);
    m.headPitchDeg[1] = std::max(m.headPitchDeg[1], pitch);
    bool airborne = true;
    for (int side = 0; side < 2; ++side) {
      // Relies on thigh, shin, foot and toe being numbered in a row on each side.
      const int thigh = side == 0 ? THIGH_L : THIGH_R, foot = thigh + 2, toe = thigh + 3;
      const uint8_t contact = static_cast<uint8_t>(p.aux[foot]);
      // The first frame the heel is down after a frame it was not.
      if ((contact & CONTACT_HEEL) && !(before[side] & CONTACT_HEEL) && f > 0) {
        const V3 upper = p.joint[thigh + 1] - p.joint[thigh], lower = p.joint[foot] - p.joint[thigh + 1];
        const double knee = std::acos(std::clamp(dot(normalized(upper), normalized(lower)), -1.0, 1.0)) / DEG;
        m.strikeKneeDeg = std::max(m.strikeKneeDeg, knee);
        ++m.strikes;
      }
      before[side] = contact;
      const double soles[3] = {(p.joint[foot] + rotate(p.world[foot], rig.heelLocal)).y,
                               (p.joint[foot] + rotate(p.world[foot], rig.ballLocal)).y,
                               (p.joint[toe] + rotate(p.world[toe], rig.tipLocal)).y};
      // Either foot ends the flight, by a contact flag or by a sole point lower than 3 mm, so an
      // unflagged foot skimming the ground is not counted as airborne.
      if (contact || std::min({soles[0], soles[1], soles[2]}) < 0.3) airborne = false;
    }
    if (airborne) ++m.flightFrames;
  }
  // A share of the standing hip height: 80 falling to 76 is 5 percent. It is negative when the
  // root stays above that height.
  m.hipDropPct = 100 * (rig.hipHeight - lowest) / rig.hipHeight;
  m.leanDeg = lean;
  return m;
}

LimbClearance measureLimbClearance(const MotionClip& clip, const BoneRecord* table, const Rig& rig,
                                   const BodyVolume& volume, int from, int to, double limbRadius) {
  LimbClearance out;
  // Growing the ellipsoid by the limb's radius lets the limb be tested as a thin line.
  const V3 r = volume.radii + V3{limbRadius, limbRadius, limbRadius};
  for (int f = 0; f < clip.frameCount; ++f) {
    const PlayedFrame p = playFrame(clip, table, f);
    // Into the volume's own axes: the bone's turn away from its bind frame undone.
    const QD turn = p.world[volume.bone] * conj(rig.bindWorld[volume.bone]);
    // Nine evenly spaced points, both joints included.
    for (int k = 0; k <= 8; ++k) {
      const V3 at = lerp(p.joint[from], p.joint[to], k / 8.0);
      const V3 q = rotate(conj(turn), at - p.joint[volume.bone]) - volume.centre;
      const double reach = std::sqrt((q.x / r.x) * (q.x / r.x) + (q.y / r.y) * (q.y / r.y) + (q.z / r.z) * (q.z / r.z));
      // The depth is a share, not a length: 0 at the grown surface and 1 at the centre. A point 9
      // out along a radius of 10 has reach 0.9 and depth 0.1. Points outside give a negative
      // value.
      if (1 - reach > out.depth) {
        out.depth = 1 - reach;
        out.frame = f;
      }
    }
  }
  return out;
}

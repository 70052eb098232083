// How the shipped clips carry the body as the saver draws it, measured on
// the skinned mesh: the run's forward lean, arm pump, flight and heel
// kick, the girl's head held level, the boy's walking arms, his knees
// tucked in the jump and its landing over his feet.
// The outline is all a viewer sees, so these are judged where it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "built_characters.h"
#include "character_data.h"
#include "motion/clips.h"
#include "motion/motion_metrics.h"
#include "motion_data.h"

namespace {

// The hand may swing out from its shoulder's line by this much, and the
// elbow likewise: more and the arms read as flapping wings or as hands set
// on the hips instead of pumping in the direction of travel.
constexpr double MAX_ARM_ASIDE_CM = 10.0;

int dominantBone(const std::vector<RawInfluence>& in) {
  int best = in.front().bone;
  double w = -1;
  for (const RawInfluence& i : in)
    if (i.weight > w) w = i.weight, best = i.bone;
  return best;
}

// The skinned mesh of a clip, frame by frame, in data axes (+y up, +z the
// way the clip heads), with each vertex's dominant bone.
struct SkinnedClip {
  const RawCharacter& c;
  const MotionClip& clip;
  ClipSkinner skinner;
  std::vector<int> bone;

  SkinnedClip(const RawCharacter& character, const MotionClip& m) : c(character), clip(m), skinner(character) {
    for (const auto& in : c.skin.vertices) bone.push_back(dominantBone(in));
  }
  std::vector<V3> frame(int f) {
    std::vector<V3> v = skinner.pose(clip, f);
    for (V3& p : v) p = {-p.x, -p.y, p.z};
    return v;
  }
  // Mean of the body's vertices that a set of bones carries.
  V3 centroid(const std::vector<V3>& v, std::initializer_list<int> bones) const {
    V3 sum;
    int n = 0;
    for (size_t i = 0; i < c.closed.positions.size(); ++i)
      if (std::find(bones.begin(), bones.end(), bone[i]) != bones.end()) sum += v[i], ++n;
    return n ? sum / static_cast<double>(n) : sum;
  }
};

const BoneRecord* tableOf(Character who) { return who == Character::BOY ? boyBoneTable : girlBoneTable; }
const CharacterClips& clipsOf(Character who) { return who == Character::BOY ? boyClips : girlClips; }

double degrees(double r) { return r * 180.0 / M_PI; }

// Bend at a hinge: 0 straight, from the three joints.
double bendDeg(V3 a, V3 b, V3 c) {
  const V3 u = normalized(b - a), w = normalized(c - b);
  return degrees(std::acos(std::clamp(dot(u, w), -1.0, 1.0)));
}

// Mid-stance frames of a loop: the middle of each foot's run of contact
// frames (wrapping round the loop's seam), the loop's closing frame left out.
std::vector<int> midStances(const MotionClip& clip, const BoneRecord* table) {
  const int n = clip.frameCount - 1;
  std::vector<int> out;
  for (int foot : {FOOT_L, FOOT_R}) {
    std::vector<bool> on(n);
    for (int f = 0; f < n; ++f) on[f] = playFrame(clip, table, f).aux[foot] != 0;
    int start = 0;
    while (start < n && on[start]) ++start;  // begin outside a contact
    if (start == n) continue;
    for (int k = 0; k < n;) {
      const int f = (start + k) % n;
      if (!on[f]) {
        ++k;
        continue;
      }
      int len = 0;
      while (len < n && on[(f + len) % n]) ++len;
      out.push_back((f + len / 2) % n);
      k += len;
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Forward lean of the trunk line, hips to neck on the mesh, degrees.
double trunkLeanDeg(SkinnedClip& s, int f) {
  const std::vector<V3> v = s.frame(f);
  const V3 d = s.centroid(v, {NECK}) - s.centroid(v, {HIPS});
  return degrees(std::atan2(d.z, d.y));
}

struct ArmSwing {
  double elbowMin = 1e9, elbowMax = -1e9;
  double asideMax = 0;  // hand or elbow away from the shoulder's line, cm
};

ArmSwing armSwing(SkinnedClip& s, const BoneRecord* table, int side) {
  const int upper = side == 0 ? UPPER_ARM_L : UPPER_ARM_R, fore = side == 0 ? FORE_ARM_L : FORE_ARM_R;
  const int hand = side == 0 ? HAND_L : HAND_R, fingers = side == 0 ? FINGERS_L : FINGERS_R;
  const int thumb = side == 0 ? THUMB_L : THUMB_R;
  ArmSwing a;
  for (int f = 0; f + 1 < s.clip.frameCount; ++f) {
    const PlayedFrame p = playFrame(s.clip, table, f);
    const double bend = bendDeg(p.joint[upper], p.joint[fore], p.joint[hand]);
    a.elbowMin = std::min(a.elbowMin, bend);
    a.elbowMax = std::max(a.elbowMax, bend);
    // Across the heading, in the hips' frame turned to the clip's heading.
    const std::vector<V3> v = s.frame(f);
    const double shoulder = p.joint[upper].x;
    const double handX = s.centroid(v, {hand, fingers, thumb}).x;
    a.asideMax = std::max({a.asideMax, std::fabs(handX - shoulder), std::fabs(p.joint[fore].x - shoulder)});
  }
  return a;
}

// The chin and the back of the skull, chosen once on the bind mesh near
// the head's centre line: the chin as the head's lowest point at the front,
// the skull's back as its lowest at the back, above the nape; each the mean
// of the few vertices that are most so, so that a change in how the mesh is
// simplified does not move the mark. A head held level has the two at about
// one height.
struct HeadMarks {
  std::vector<int> chin, skull;
};
HeadMarks headMarks(const RawCharacter& c, const std::vector<int>& bone) {
  const V3 h = c.skeleton.bones[HEAD].joint;
  std::vector<std::pair<double, int>> front, back;
  for (size_t i = 0; i < c.closed.positions.size(); ++i) {
    if (bone[i] != HEAD) continue;
    const V3 p = c.positions[i] - h;
    if (std::fabs(p.x) > 3.0) continue;
    (p.z > 0 ? front : back).push_back({(p.z > 0 ? p.z : -p.z) - p.y, static_cast<int>(i)});
  }
  HeadMarks m;
  for (auto* side : {&front, &back}) {
    std::sort(side->rbegin(), side->rend());
    std::vector<int>& out = side == &front ? m.chin : m.skull;
    for (size_t k = 0; k < std::min<size_t>(3, side->size()); ++k) out.push_back((*side)[k].second);
  }
  return m;
}

V3 meanOf(const std::vector<V3>& v, const std::vector<int>& at) {
  V3 sum;
  for (int i : at) sum += v[i];
  return sum / static_cast<double>(at.size());
}

// The line from the back of the skull to the chin against level, degrees:
// positive when the face tips up.
double headLineDeg(const std::vector<V3>& v, const HeadMarks& m) {
  const V3 d = meanOf(v, m.chin) - meanOf(v, m.skull);
  return degrees(std::atan2(d.y, d.z));
}

TEST(RunCarriage, TheTrunkLeansIntoTheRunAndTheArmsPumpAlongIt) {
  struct Case {
    Character who;
    double leanMin, leanMax, elbowMin, elbowMax;
  };
  const Case cases[] = {{Character::BOY, 10, 15, 70, 110}, {Character::GIRL, 10, 15, 70, 110}};
  for (const Case& c : cases) {
    const char* name = findSpec(c.who, ROLE_RUN)->name;
    const MotionClip& clip = *roleClip(clipsOf(c.who), ROLE_RUN);
    SkinnedClip s(builtCharacter(c.who), clip);
    const std::vector<int> mids = midStances(clip, tableOf(c.who));
    ASSERT_GE(mids.size(), 2u) << name;
    for (int f : mids) {
      const double lean = trunkLeanDeg(s, f);
      std::printf("%s mid-stance frame %d: trunk lean %.1f deg\n", name, f, lean);
      EXPECT_GE(lean, c.leanMin) << name << " frame " << f;
      EXPECT_LE(lean, c.leanMax) << name << " frame " << f;
    }
    for (int side = 0; side < 2; ++side) {
      const ArmSwing a = armSwing(s, tableOf(c.who), side);
      const char* arm = side ? " right" : " left";
      std::printf("%s%s arm: elbow %.1f..%.1f deg, aside %.1f cm\n", name, arm, a.elbowMin, a.elbowMax, a.asideMax);
      EXPECT_GE(a.elbowMin, c.elbowMin) << name << arm;
      EXPECT_LE(a.elbowMax, c.elbowMax) << name << arm;
      EXPECT_LE(a.asideMax, MAX_ARM_ASIDE_CM) << name << arm;
    }
  }
}

// Lowest point of a foot's mesh, the toes included, above the ground.
double soleHeight(const SkinnedClip& s, const std::vector<V3>& v, int side) {
  const int foot = side == 0 ? FOOT_L : FOOT_R, toe = side == 0 ? TOE_L : TOE_R;
  double low = 1e9;
  for (size_t i = 0; i < s.c.closed.positions.size(); ++i)
    if (s.bone[i] == foot || s.bone[i] == toe) low = std::min(low, v[i].y);
  return low;
}

TEST(RunCarriage, BothFeetLeaveTheGroundAndTheHeelKicksUpBehind) {
  // Between steps both soles are clear of the ground by what a viewer sees
  // at a distance, for a few frames of each stride; after the push-off the
  // swinging heel rises high behind the hips instead of trailing along the
  // ground, so the flight does not read as a walker's long stride.
  struct Case {
    Character who;
    double clearCm;
    int minFlightFrames;  // over the loop, both strides
    double minKickShare;  // ankle's rise behind the hips, share of the leg
  };
  // Under her skirt the girl's heel kicks up less far.
  const Case cases[] = {{Character::BOY, 2.0, 4, 0.35}, {Character::GIRL, 2.0, 4, 0.31}};
  for (const Case& c : cases) {
    const char* name = findSpec(c.who, ROLE_RUN)->name;
    const MotionClip& clip = *roleClip(clipsOf(c.who), ROLE_RUN);
    SkinnedClip s(builtCharacter(c.who), clip);
    int flight = 0;
    double kick[2] = {0, 0}, lowestAnkle = 1e9;
    for (int f = 0; f + 1 < clip.frameCount; ++f)
      for (int foot : {FOOT_L, FOOT_R})
        lowestAnkle = std::min(lowestAnkle, playFrame(clip, tableOf(c.who), f).joint[foot].y);
    for (int f = 0; f + 1 < clip.frameCount; ++f) {
      const std::vector<V3> v = s.frame(f);
      const PlayedFrame p = playFrame(clip, tableOf(c.who), f);
      if (std::min(soleHeight(s, v, 0), soleHeight(s, v, 1)) >= c.clearCm) ++flight;
      for (int side = 0; side < 2; ++side) {
        const int thigh = side ? THIGH_R : THIGH_L, shin = thigh + 1, foot = thigh + 2;
        if (p.aux[foot] != 0 || p.joint[foot].z > p.joint[thigh].z) continue;
        const double leg = length(p.joint[shin] - p.joint[thigh]) + length(p.joint[foot] - p.joint[shin]);
        kick[side] = std::max(kick[side], (p.joint[foot].y - lowestAnkle) / leg);
      }
    }
    std::printf("%s: %d frames with both soles %.0f cm clear; heel kick %.2f / %.2f of the leg\n", name, flight,
                c.clearCm, kick[0], kick[1]);
    EXPECT_GE(flight, c.minFlightFrames) << name;
    for (int side = 0; side < 2; ++side) EXPECT_GE(kick[side], c.minKickShare) << name << (side ? " right" : " left");
  }
}

TEST(HeadCarriage, TheGirlHoldsHerHeadLevelWalkingRunningAndStanding) {
  const RawCharacter& girl = builtCharacter(Character::GIRL);
  for (ClipRole role : {ROLE_WALK, ROLE_RUN, ROLE_STAND}) {
    const MotionClip& clip = *roleClip(girlClips, role);
    SkinnedClip s(girl, clip);
    const HeadMarks m = headMarks(girl, s.bone);
    ASSERT_FALSE(m.chin.empty());
    ASSERT_FALSE(m.skull.empty());
    double lo = 1e9, hi = -1e9;
    for (int f = 0; f<clip.frameCount; f += clip.frameCount> 60 ? 5 : 1) {
      const double a = headLineDeg(s.frame(f), m);
      lo = std::min(lo, a), hi = std::max(hi, a);
    }
    const char* name = findSpec(Character::GIRL, role)->name;
    std::printf("%s: chin-to-skull line %.1f..%.1f deg from level\n", name, lo, hi);
    EXPECT_GE(lo, -5) << name;
    EXPECT_LE(hi, 5) << name;
  }
}

// The walks seen from the front: the relaxed arms hang by the thighs, the
// hands not held far out past the shoulders (that reads as a mannequin's
// A-pose, 24 cm out for the girl) and coming in as they swing forward.
// Clear of her skirt, which rides out on the thigh, the girl's hands hang
// wider.
struct HandsAside {
  double outMax = -1e9, outFront = 1e9, outBack = -1e9;  // past the shoulder, cm
};

HandsAside handsAside(SkinnedClip& s, const BoneRecord* table) {
  HandsAside h;
  for (int f = 0; f + 1 < s.clip.frameCount; ++f) {
    const std::vector<V3> v = s.frame(f);
    const PlayedFrame p = playFrame(s.clip, table, f);
    for (int side = 0; side < 2; ++side) {
      const int upper = side ? UPPER_ARM_R : UPPER_ARM_L, hand = side ? HAND_R : HAND_L;
      const int fingers = side ? FINGERS_R : FINGERS_L, thumb = side ? THUMB_R : THUMB_L;
      const double mid = p.joint[HIPS].x;
      const double out = std::fabs(s.centroid(v, {hand, fingers, thumb}).x - mid) - std::fabs(p.joint[upper].x - mid);
      h.outMax = std::max(h.outMax, out);
      // Ahead of or behind the shoulder along the heading.
      if (p.joint[hand].z > p.joint[upper].z)
        h.outFront = std::min(h.outFront, out);
      else
        h.outBack = std::max(h.outBack, out);
    }
  }
  return h;
}

TEST(WalkCarriage, ArmsHangByTheThighs) {
  struct Case {
    Character who;
    double maxOutCm;
  };
  const Case cases[] = {{Character::BOY, 10}, {Character::GIRL, 20}};
  for (const Case& c : cases) {
    const char* name = findSpec(c.who, ROLE_WALK)->name;
    SkinnedClip s(builtCharacter(c.who), *roleClip(clipsOf(c.who), ROLE_WALK));
    const HandsAside h = handsAside(s, tableOf(c.who));
    std::printf("%s: hands out past the shoulder up to %.1f cm, in front at least %.1f, behind up to %.1f\n", name,
                h.outMax, h.outFront, h.outBack);
    EXPECT_LE(h.outMax, c.maxOutCm) << name;
    EXPECT_LT(h.outFront, h.outBack) << name << ": the hands come in as they swing forward";
  }
}

// Standing she breathes, her weight drifts from leg to leg and her arms
// hang close by her sides, the elbows a little bent: not a frozen A-pose.
TEST(GirlStand, BreathesShiftsHerWeightAndLetsTheArmsHang) {
  const MotionClip& clip = *roleClip(girlClips, ROLE_STAND);
  double shoulderLo = 1e9, shoulderHi = -1e9, neckLo = 1e9, neckHi = -1e9;
  double aside[2] = {0, 0}, elbowLo[2] = {1e9, 1e9}, elbowHi[2] = {-1e9, -1e9};
  for (int f = 0; f < clip.frameCount; ++f) {
    const PlayedFrame p = playFrame(clip, girlBoneTable, f);
    const V3 hips = p.joint[HIPS];
    const double shoulders = 0.5 * (p.joint[UPPER_ARM_L].y + p.joint[UPPER_ARM_R].y) - hips.y;
    shoulderLo = std::min(shoulderLo, shoulders), shoulderHi = std::max(shoulderHi, shoulders);
    const double feetX = 0.5 * (p.joint[FOOT_L].x + p.joint[FOOT_R].x);
    neckLo = std::min(neckLo, p.joint[NECK].x - feetX), neckHi = std::max(neckHi, p.joint[NECK].x - feetX);
    for (int side = 0; side < 2; ++side) {
      const int upper = side ? UPPER_ARM_R : UPPER_ARM_L, fore = side ? FORE_ARM_R : FORE_ARM_L,
                hand = side ? HAND_R : HAND_L;
      // How far the upper arm stands out from the trunk, seen from the
      // front: across the shoulders' line against down the trunk, so that
      // the body's own sway does not count.
      const V3 arm = p.joint[fore] - p.joint[upper];
      const V3 down = normalized(hips - p.joint[NECK]);
      const V3 across = normalized(p.joint[UPPER_ARM_R] - p.joint[UPPER_ARM_L]);
      aside[side] = std::max(aside[side], std::atan2(std::fabs(dot(arm, across)), dot(arm, down)) / DEG);
      const double elbow = bendDeg(p.joint[upper], p.joint[fore], p.joint[hand]);
      elbowLo[side] = std::min(elbowLo[side], elbow), elbowHi[side] = std::max(elbowHi[side], elbow);
    }
  }
  std::printf(
      "girlStand: shoulders rise %.2f, neck shifts %.2f aside; upper arms out up to %.1f / %.1f deg, "
      "elbows %.1f..%.1f / %.1f..%.1f deg\n",
      shoulderHi - shoulderLo, neckHi - neckLo, aside[0], aside[1], elbowLo[0], elbowHi[0], elbowLo[1], elbowHi[1]);
  EXPECT_GE(shoulderHi - shoulderLo, 0.6) << "breathing";
  EXPECT_GE(neckHi - neckLo, 2.5) << "weight shift";
  for (int side = 0; side < 2; ++side) {
    EXPECT_LE(aside[side], 12) << (side ? "right" : "left");
    EXPECT_GE(elbowLo[side], 8) << (side ? "right" : "left");
    EXPECT_LE(elbowHi[side], 35) << (side ? "right" : "left");
  }
}

TEST(BoyLimbs, WalkingElbowsBendAndStraightenAndTheJumpTucksTheKnees) {
  const RawCharacter& boy = builtCharacter(Character::BOY);
  {
    SkinnedClip s(boy, *boyClips.walk);
    for (int side = 0; side < 2; ++side) {
      const ArmSwing a = armSwing(s, boyBoneTable, side);
      std::printf("boyWalk %s elbow %.1f..%.1f deg\n", side ? "right" : "left", a.elbowMin, a.elbowMax);
      EXPECT_GE(a.elbowMax - a.elbowMin, 15) << (side ? "right" : "left");
    }
  }
  // The apex: the highest root of the flight.
  const MotionClip& jump = *boyClips.jump;
  int apex = 0;
  double top = -1e9;
  for (int f = 0; f < jump.frameCount; ++f) {
    const PlayedFrame p = playFrame(jump, boyBoneTable, f);
    if (p.root.y > top) top = p.root.y, apex = f;
  }
  const PlayedFrame p = playFrame(jump, boyBoneTable, apex);
  for (int side = 0; side < 2; ++side) {
    const int thigh = side ? THIGH_R : THIGH_L, shin = side ? SHIN_R : SHIN_L, foot = side ? FOOT_R : FOOT_L;
    const double knee = bendDeg(p.joint[thigh], p.joint[shin], p.joint[foot]);
    std::printf("boyJump apex frame %d: %s knee %.1f deg\n", apex, side ? "right" : "left", knee);
    EXPECT_GE(knee, 60) << (side ? "right" : "left") << " knee at frame " << apex;
  }
}

// The landing out of the jump, frame by frame on the mesh, in shares of
// the hips' standing height above the ground: how low the lower shin comes
// (near the ground it is a kneel, a shin laid flat), how low the hips sink,
// and how far the foot that carries them lies ahead of the hips, as the
// angle of the line from the hips down to it (the hips sunk behind a foot
// set far ahead: he sits on an invisible chair).
struct LandingFrame {
  double shin = 1e9, hips = 0, footAheadDeg = -1e9;
};
LandingFrame landingFrame(SkinnedClip& s, const BoneRecord* table, int f, double standing) {
  const PlayedFrame p = playFrame(s.clip, table, f);
  const std::vector<V3> v = s.frame(f);
  LandingFrame m;
  for (int shin : {SHIN_L, SHIN_R}) m.shin = std::min(m.shin, s.centroid(v, {shin}).y / standing);
  const V3 hips = s.centroid(v, {HIPS});
  m.hips = hips.y / standing;
  for (int foot : {FOOT_L, FOOT_R})
    if (p.aux[foot] != 0) {
      const V3 d = s.centroid(v, {foot}) - hips;
      m.footAheadDeg = std::max(m.footAheadDeg, degrees(std::atan2(d.z, -d.y)));
    }
  return m;
}

TEST(BoyLimbs, TheJumpLandsOverItsFeetAndRisesIntoTheRun) {
  // A shin laid on the ground has its middle a few cm up, a folded one
  // trailing behind a good deal higher; the hips keep three fifths of
  // their height at least; a foot reaching for the ground lands a little
  // ahead of them.
  constexpr double SHIN_MIN = 0.16, HIPS_MIN = 0.6, FOOT_AHEAD_MAX_DEG = 20;
  const RawCharacter& boy = builtCharacter(Character::BOY);
  const double standing = boy.skeleton.hipHeight;
  struct Case {
    const MotionClip* clip;
    const char* name;
    int from;  // from the end of the flight
  };
  const Case cases[] = {
      {boyClips.jump, "jump", 21}, {boyClips.jumpLand, "jumpLand", 0}, {boyClips.jumpRecover, "jumpRecover", 0}};
  for (const Case& c : cases) {
    SkinnedClip s(boy, *c.clip);
    LandingFrame worst{1e9, 1e9, -1e9};
    for (int f = c.from; f < c.clip->frameCount; ++f) {
      const LandingFrame m = landingFrame(s, boyBoneTable, f, standing);
      worst.shin = std::min(worst.shin, m.shin);
      worst.hips = std::min(worst.hips, m.hips);
      worst.footAheadDeg = std::max(worst.footAheadDeg, m.footAheadDeg);
      EXPECT_GE(m.shin, SHIN_MIN) << c.name << " frame " << f;
      EXPECT_GE(m.hips, HIPS_MIN) << c.name << " frame " << f;
      EXPECT_LE(m.footAheadDeg, FOOT_AHEAD_MAX_DEG) << c.name << " frame " << f;
    }
    std::printf("boy %s landing: lowest shin %.2f, lowest hips %.2f, foot ahead of the hips %.1f deg\n", c.name,
                worst.shin, worst.hips, worst.footAheadDeg);
  }
}

TEST(CarriageMeasures, SeeWhatTheyMeasure) {
  // The head marks lie on the face and on the back of the head; the girl's
  // head, modelled bowed, measures face down, and tipped up by 10 degrees
  // about its joint it measures 10 degrees higher. A straight limb bends
  // by nothing, a square one by 90.
  const RawCharacter& girl = builtCharacter(Character::GIRL);
  std::vector<int> bone;
  for (const auto& in : girl.skin.vertices) bone.push_back(dominantBone(in));
  const HeadMarks m = headMarks(girl, bone);
  ASSERT_FALSE(m.chin.empty());
  ASSERT_FALSE(m.skull.empty());
  const V3 head = girl.skeleton.bones[HEAD].joint;
  EXPECT_GT(meanOf(girl.positions, m.chin).z, head.z);
  EXPECT_LT(meanOf(girl.positions, m.skull).z, head.z);
  const double bind = headLineDeg(girl.positions, m);
  EXPECT_LT(bind, 0);
  std::vector<V3> tipped = girl.positions;
  const QD up = axisAngle({1, 0, 0}, -10 * M_PI / 180);
  for (V3& p : tipped) p = head + rotate(up, p - head);
  EXPECT_NEAR(headLineDeg(tipped, m) - bind, 10, 1e-6);
  EXPECT_NEAR(bendDeg({0, 0, 0}, {0, 1, 0}, {0, 2, 0}), 0, 1e-9);
  EXPECT_NEAR(bendDeg({0, 0, 0}, {0, 1, 0}, {0, 1, 1}), 90, 1e-9);
  // Standing, both soles are on the ground, within the mesh's own
  // rounding and well below what the run's flight asks.
  SkinnedClip stand(girl, *roleClip(girlClips, ROLE_STAND));
  const std::vector<V3> v = stand.frame(0);
  for (int side = 0; side < 2; ++side) EXPECT_NEAR(soleHeight(stand, v, side), 0, 1.0) << side;
}

}  // namespace

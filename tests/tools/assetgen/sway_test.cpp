// The girl's ponytail and skirt sway with what she does: in her walks, runs
// and turns each chain's tip swings against the bone it hangs from, trails
// the path it would take if the chain were stiff, and settles when she
// stops instead of swinging on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "built_characters.h"
#include "character_data.h"
#include "characters/figures.h"
#include "motion/footwork.h"
#include "motion_data.h"

namespace {

struct ChainOf {
  const char* name;
  int parent, last;
};
const ChainOf PONYTAIL{"ponytail", HEAD, HAIR_BACK_4};
const ChainOf SKIRT_FRONT{"skirt's front", CLOTH_ROOT, CLOTH_FRONT_4};
const ChainOf SKIRT_BACK{"skirt's back", CLOTH_ROOT, CLOTH_BACK_4};

// One chain's tip over one clip, engine units: in the frame of the bone the
// chain hangs from, against where it is at rest; and in the world's axes
// from the hips, where it is and where it would be were the chain stiff.
// A loop's last frame, its first again, is left out.
//
// Under a walk's swaying hips a chain hanging from the head is better seen
// in the world: from the hips, a tip hanging still while the body sways
// under it follows the stiff tip at once, as both carry the hips' sway.
// inWorld takes the tip and the stiff tip in the world instead, less the
// loop's steady travel, so that what is left is the head's sway and bob
// and the chain's own swing.
struct Track {
  std::vector<V3> sway, tip, stiff;
  double length = 0;  // from the parent bone's joint to the tip at rest
};

Track track(const RawCharacter& c, const MotionClip& clip, const ChainOf& chain, bool loop, bool inWorld = false) {
  const RawSkeleton& s = c.skeleton;
  ClipSkinner skinner(c);
  const V3 tipBind = chainTip(s, chain.last);
  const RawBone& last = s.bones[chain.last];
  const RawBone& parent = s.bones[chain.parent];
  const V3 tipOnLast = rotate(conj(last.bindFrame), tipBind - last.joint) * 0.01;
  const V3 tipOnParent = rotate(conj(parent.bindFrame), tipBind - parent.joint) * 0.01;
  Track t;
  t.length = length(tipOnParent);
  std::vector<V3> hipsAt;
  for (int f = 0; f < clip.frameCount - (loop ? 1 : 0); ++f) {
    skinner.evaluate(clip, f);
    const Rigid on = rigidOf(skinner.matrices[chain.parent]);
    const V3 tip = rigidOf(skinner.matrices[chain.last]).apply(tipOnLast);
    const V3 hips = rigidOf(skinner.matrices[HIPS]).t;
    hipsAt.push_back(hips);
    t.sway.push_back(on.undo(tip) - tipOnParent);
    t.tip.push_back(tip - hips);
    t.stiff.push_back(on.apply(tipOnParent) - hips);
  }
  if (inWorld && loop) {
    // Where the hips would be, carried steadily from the loop's first
    // frame to its last.
    skinner.evaluate(clip, clip.frameCount - 1);
    const V3 first = hipsAt[0];
    const V3 pace = (rigidOf(skinner.matrices[HIPS]).t - first) / static_cast<double>(clip.frameCount - 1);
    for (size_t f = 0; f < t.tip.size(); ++f) {
      const V3 off = hipsAt[f] - (first + pace * static_cast<double>(f));
      t.tip[f] += off;
      t.stiff[f] += off;
    }
  }
  return t;
}

// How far the tip swings over the clip, degrees: the larger of its
// peak-to-peak ranges across and along the bone it hangs from.
double swingRange(const Track& t) {
  double most = 0;
  for (double V3::*axis : {&V3::x, &V3::z}) {
    double lo = 1e9, hi = -1e9;
    for (const V3& d : t.sway) lo = std::min(lo, d.*axis), hi = std::max(hi, d.*axis);
    most = std::max(most, hi - lo);
  }
  return std::atan(most / t.length) * 180 / M_PI;
}

// How well the tip's path over the ground follows the stiff tip's k frames
// earlier: the correlation of the two, their means taken off. A loop wraps
// round; a one-shot's first k frames have nothing before them.
double followsAfter(const Track& t, int k, bool loop) {
  const int n = static_cast<int>(t.tip.size());
  V3 mt, ms;
  for (int f = 0; f < n; ++f) mt += t.tip[f], ms += t.stiff[f];
  mt = mt / n;
  ms = ms / n;
  double ab = 0, aa = 0, bb = 0;
  for (int f = 0; f < n; ++f) {
    int g = f - k;
    if (loop)
      g = (g % n + n) % n;
    else if (g < 0)
      continue;
    const V3 a = t.tip[f] - mt, b = t.stiff[g] - ms;
    ab += a.x * b.x + a.z * b.z;
    aa += a.x * a.x + a.z * a.z;
    bb += b.x * b.x + b.z * b.z;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The lag, frames, at which the tip follows the stiff tip best, and how
// well it follows there: a chain carried stiffly follows at once. A loop is
// searched up to half its length (a walk's slow side-to-side sway can trail
// by more than a quarter of its cycle), a one-shot up to 8 frames.
void trail(const Track& t, bool loop, int* lag, double* correlation) {
  *lag = 0;
  *correlation = -2;
  const int most = loop ? static_cast<int>(t.tip.size()) / 2 : 8;
  for (int k = 0; k <= most; ++k) {
    const double c = followsAfter(t, k, loop);
    if (c > *correlation) *correlation = c, *lag = k;
  }
}

// How fast the tip still swings over the clip's last frames, as a share of
// its fastest in the clip.
double stillSwinging(const Track& t, int last) {
  const int n = static_cast<int>(t.sway.size());
  double fastest = 0, atEnd = 0;
  for (int f = 1; f < n; ++f) {
    const double v = length(t.sway[f] - t.sway[f - 1]);
    fastest = std::max(fastest, v);
    if (f >= n - last) atEnd = std::max(atEnd, v);
  }
  return fastest > 0 ? atEnd / fastest : 0;
}

TEST(GirlSway, ChainsSwingAndTrailWhatCarriesThem) {
  const struct {
    ClipRole role;
    const ChainOf* chain;
    bool loop;
    double range;  // least peak-to-peak swing, degrees
    int lag;       // least number of frames it follows its stiff path late; 0: not asked
    bool inWorld = false;
  } cases[] = {
      // The ponytail swings side to side across her back as she walks and
      // runs, and on past her head in a turn. Walking, her head leans and
      // turns a little with her steps and the tail trails its sway, seen in
      // the world; it swings on as she sets off, slows down and stops.
      {ROLE_WALK, &PONYTAIL, true, 18, 2, true},
      {ROLE_START_RUN, &PONYTAIL, false, 17, 0},
      {ROLE_WALK_SLOWING, &PONYTAIL, false, 25, 0},
      {ROLE_STOP_WALK, &PONYTAIL, false, 34, 0},
      {ROLE_RUN, &PONYTAIL, true, 28, 3},
      // The quick pivot turns in 23 frames, the stepping turn in 31: the
      // tail trails each by about the same share of it.
      {ROLE_TURN_AROUND_A, &PONYTAIL, false, 42, 3},
      {ROLE_TURN_AROUND_B, &PONYTAIL, false, 42, 4},
      // The skirt's front goes where the knees push it; its back, soft,
      // trails the hips' sway.
      {ROLE_WALK, &SKIRT_FRONT, true, 12, 3},
      {ROLE_RUN, &SKIRT_FRONT, true, 6, 0},
      {ROLE_WALK, &SKIRT_BACK, true, 6.5, 4},
      {ROLE_WALK_SLOWING, &SKIRT_BACK, false, 8, 4},
      {ROLE_STOP_WALK, &SKIRT_BACK, false, 6, 4},
      {ROLE_RUN, &SKIRT_BACK, true, 10.5, 4},
      {ROLE_STOP_RUN, &SKIRT_BACK, false, 10.5, 3},
      // Turning, the hips swing it round with them and it follows a frame
      // behind; the ponytail carries the turn's lag.
      {ROLE_TURN_AROUND_A, &SKIRT_BACK, false, 8.5, 1},
      {ROLE_TURN_AROUND_B, &SKIRT_BACK, false, 8.5, 1},
  };
  const RawCharacter& c = builtCharacter(Character::GIRL);
  for (const auto& k : cases) {
    const char* name = CLIP_ROLE_FIELDS[k.role].name;
    const MotionClip* clip = roleClip(girlClips, k.role);
    ASSERT_NE(clip, nullptr) << name;
    const Track t = track(c, *clip, *k.chain, k.loop, k.inWorld);
    const double range = swingRange(t);
    int lag = 0;
    double correlation = 0;
    trail(t, k.loop, &lag, &correlation);
    std::printf("girl %s, %s: swings %.1f degrees, trails by %d frames (correlation %.2f)\n", name, k.chain->name,
                range, lag, correlation);
    EXPECT_GE(range, k.range) << name << ", " << k.chain->name;
    if (k.lag > 0) {
      EXPECT_GE(lag, k.lag) << name << ", " << k.chain->name;
      EXPECT_GT(correlation, 0.5) << name << ", " << k.chain->name;
    }
  }
}

TEST(GirlSway, ChainsSettleWhenSheStops) {
  const RawCharacter& c = builtCharacter(Character::GIRL);
  for (ClipRole role : {ROLE_STOP_WALK, ROLE_STOP_RUN})
    for (const ChainOf* chain : {&PONYTAIL, &SKIRT_FRONT, &SKIRT_BACK}) {
      const char* name = CLIP_ROLE_FIELDS[role].name;
      const MotionClip* clip = roleClip(girlClips, role);
      ASSERT_NE(clip, nullptr) << name;
      const double share = stillSwinging(track(c, *clip, *chain, false), 4);
      std::printf("girl %s, %s: swings at the end at %.2f of its fastest\n", name, chain->name, share);
      // Slowing down, not swinging wider: the ponytail, softest of them,
      // still swings at two thirds of its fastest as a walk stops.
      EXPECT_LT(share, 0.8) << name << ", " << chain->name;
    }
}

}  // namespace

namespace {

// How far the top of her trunk goes on past where it comes to rest, along
// the way she was heading, cm; and the frame at which it is furthest on.
void carriesOn(const RawCharacter& c, const MotionClip& clip, double* overshootCm, int* at) {
  ClipSkinner skinner(c);
  std::vector<double> z;
  for (int f = 0; f < clip.frameCount; ++f) {
    skinner.evaluate(clip, f);
    z.push_back(rigidOf(skinner.matrices[NECK]).t.z * 100);
  }
  *overshootCm = 0;
  *at = 0;
  for (int f = 0; f < clip.frameCount; ++f)
    if (z[f] - z.back() > *overshootCm) *overshootCm = z[f] - z.back(), *at = f;
}

TEST(GirlSway, BodyCarriesOnPastTheStop) {
  // Stopping, the trunk does not halt with the feet: it carries on a little
  // over them and comes back, well before the clip ends, so that the last
  // frames are the settling rather than the stop itself.
  const struct {
    ClipRole role;
    double leastCm;  // how far on past its rest the top of the trunk goes
    int after;       // no sooner than this frame: once the feet are down
  } cases[] = {
      {ROLE_STOP_WALK, 0.8, 10},
      {ROLE_STOP_RUN, 1.5, 16},
  };
  const RawCharacter& c = builtCharacter(Character::GIRL);
  for (const auto& k : cases) {
    const char* name = CLIP_ROLE_FIELDS[k.role].name;
    const MotionClip* clip = roleClip(girlClips, k.role);
    ASSERT_NE(clip, nullptr) << name;
    double cm = 0;
    int at = 0;
    carriesOn(c, *clip, &cm, &at);
    std::printf("girl %s: the trunk carries on %.2f cm past its rest, furthest at frame %d of %d\n", name, cm, at,
                clip->frameCount);
    EXPECT_GE(cm, k.leastCm) << name;
    EXPECT_GE(at, k.after) << name;
    EXPECT_LE(at, clip->frameCount - 5) << name;
  }
}

}  // namespace

namespace {

double angleDeg(V3 a, V3 b) { return std::acos(std::clamp(dot(normalized(a), normalized(b)), -1.0, 1.0)) * 180 / M_PI; }

TEST(GirlSway, PonytailBendsRatherThanSwingingAsOnePiece) {
  // Hair swings from where it is tied and bends along its fall, its end
  // trailing furthest: a tail that turns out from the head as one straight
  // piece reads as a board. Measured about the tie, in the head's frame:
  // the furthest the top piece turns from its rest against the furthest the
  // tip does.
  const RawCharacter& c = builtCharacter(Character::GIRL);
  const RawSkeleton& s = c.skeleton;
  const RawBone& head = s.bones[HEAD];
  auto inHead = [&](V3 p) { return rotate(conj(head.bindFrame), p - head.joint) * 0.01; };
  const V3 tie = inHead(s.bones[HAIR_BACK_1].joint);
  const V3 topRest = inHead(s.bones[HAIR_BACK_2].joint) - tie;
  const V3 tipBind = chainTip(s, HAIR_BACK_4);
  const V3 tipRest = inHead(tipBind) - tie;
  const RawBone& last = s.bones[HAIR_BACK_4];
  const V3 tipOnLast = rotate(conj(last.bindFrame), tipBind - last.joint) * 0.01;
  for (ClipRole role : {ROLE_TURN_AROUND_A, ROLE_TURN_AROUND_B, ROLE_RUN, ROLE_STOP_RUN}) {
    const char* name = CLIP_ROLE_FIELDS[role].name;
    const MotionClip* clip = roleClip(girlClips, role);
    ASSERT_NE(clip, nullptr) << name;
    ClipSkinner skinner(c);
    double top = 0, tip = 0;
    for (int f = 0; f < clip->frameCount; ++f) {
      skinner.evaluate(*clip, f);
      const Rigid on = rigidOf(skinner.matrices[HEAD]);
      const V3 at = on.undo(rigidOf(skinner.matrices[HAIR_BACK_1]).t);
      top = std::max(top, angleDeg(on.undo(rigidOf(skinner.matrices[HAIR_BACK_2]).t) - at, topRest));
      tip = std::max(tip, angleDeg(on.undo(rigidOf(skinner.matrices[HAIR_BACK_4]).apply(tipOnLast)) - at, tipRest));
    }
    std::printf("girl %s, ponytail: its top turns up to %.1f degrees, its tip up to %.1f\n", name, top, tip);
    EXPECT_LE(top, 0.6 * tip) << name;
  }
}

}  // namespace

namespace {

// A bone's heading over the ground, radians, from the way its data +z
// points.
double headingOf(const Rigid& on, const RawBone& bone) {
  const V3 d = on.apply(rotate(conj(bone.bindFrame), V3{0, 0, 1})) - on.t;
  return std::atan2(d.x, d.z);
}

TEST(GirlTurns, TheTwoTurnsReadApart) {
  // One turn is a quick pivot, the other a look back over the shoulder
  // before she steps round: the pivot's hips are halfway round sooner, and
  // in the other the head has turned well ahead of the hips before they
  // move.
  const struct {
    ClipRole role;
    int halfwayBy;   // the hips halfway round by this frame
    double leadDeg;  // least that the head is ahead while the hips have turned no more than 3 degrees
  } cases[] = {
      {ROLE_TURN_AROUND_A, 18, 0},
      {ROLE_TURN_AROUND_B, 40, 50},
  };
  const RawCharacter& c = builtCharacter(Character::GIRL);
  int halfway[2] = {0, 0};
  for (size_t i = 0; i < 2; ++i) {
    const auto& k = cases[i];
    const char* name = CLIP_ROLE_FIELDS[k.role].name;
    const MotionClip* clip = roleClip(girlClips, k.role);
    ASSERT_NE(clip, nullptr) << name;
    ClipSkinner skinner(c);
    double hips0 = 0, head0 = 0, lead = 0;
    halfway[i] = clip->frameCount;
    for (int f = 0; f < clip->frameCount; ++f) {
      skinner.evaluate(*clip, f);
      const double hips = headingOf(rigidOf(skinner.matrices[HIPS]), c.skeleton.bones[HIPS]);
      const double head = headingOf(rigidOf(skinner.matrices[HEAD]), c.skeleton.bones[HEAD]);
      if (f == 0) hips0 = hips, head0 = head;
      const double hipsTurned = std::fabs(wrapAngle(hips - hips0)) * 180 / M_PI;
      const double headTurned = std::fabs(wrapAngle(head - head0)) * 180 / M_PI;
      if (hipsTurned <= 3) lead = std::max(lead, headTurned - hipsTurned);
      if (hipsTurned >= 90 && halfway[i] == clip->frameCount) halfway[i] = f;
    }
    std::printf("girl %s: hips halfway round at frame %d; the head up to %.1f degrees ahead before they turn\n", name,
                halfway[i], lead);
    EXPECT_LE(halfway[i], k.halfwayBy) << name;
    EXPECT_GE(lead, k.leadDeg) << name;
  }
  EXPECT_GE(halfway[1] - halfway[0], 3);
}

}  // namespace

// The motion clips: the encoder on small fixtures, and the shipped clips as
// the runtime plays them (frame counts, travel, feet, encoding error, loop
// seams, joins, joint ranges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "character/catalogue.h"
#include "character_data.h"
#include "motion/clip_encoder.h"
#include "motion/footwork.h"
#include "motion/motion_metrics.h"
#include "motion/motion_stage.h"
#include "motion_data.h"

namespace {

Quat engine(QD q) { return toEngine(normalized(q)); }

// ---- Half16 ----

TEST(Half16Encode, NamedValues) {
  struct Case {
    double value;
    Half16 bits;
  };
  const Case cases[] = {
      {1.0, 0x0000},
      {-1.0, 0x8000},
      {0.5, 0x0400},
      {0.75, 0x0600},
      {0.375, 0x0A00},
      {0.0, 0x7C00},
      {-1e-12, 0xFC00},
      {1e-30, 0x7C00},
      {3.0, 0x03FF},
      {-5.0, 0x83FF},
      {1.0 + 1.4 / 1024, 0x0001},
      {1.0 + 1.6 / 1024, 0x0002},
      // Rounds up across a binade: the nearest value is 1.0 itself.
      {0.99999, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeHalf16(c.value), c.bits) << c.value;
}

TEST(Half16Encode, RoundsToTheNearestRepresentable) {
  // Every value in a sweep decodes within half a step of itself, and no
  // neighbouring code is closer.
  for (double v = -1.9; v < 1.9; v += 0.000731) {
    const Half16 h = encodeHalf16(v);
    const double got = decodeHalf16(h);
    const double err = std::fabs(got - v);
    for (int d : {-1, 1}) {
      const Half16 n = static_cast<Half16>(h + d);
      if ((n & 0x7FFF) > 0x7FFF || ((n ^ h) & 0x8000)) continue;  // stay within the sign
      EXPECT_LE(err, std::fabs(decodeHalf16(n) - v) + 1e-12) << v;
    }
  }
}

// ---- packed keys ----

TEST(PackedKeyEncode, SignBitFollowsW) {
  const Quat pos = engine(axisAngle({0.3, 1, 0.2}, 0.8));
  Quat neg = pos;
  neg = {-pos.x, -pos.y, -pos.z, -pos.w};
  EXPECT_EQ(encodePackedKey(pos, 7).signAndCorrection & 0x80, 0);
  EXPECT_EQ(encodePackedKey(neg, 7).signAndCorrection & 0x80, 0x80);
  EXPECT_EQ(encodePackedKey(pos, 7).aux, 7);
}

TEST(PackedKeyEncode, CorrectionIsTheBestOfAll) {
  // Near a half turn w is small and the square root loses it: the
  // correction must win it back, and no other k may do better.
  const Quat cases[] = {engine(axisAngle({0, 1, 0}, 3.1)), engine(axisAngle({1, 0.2, 0}, -3.05)),
                        engine(axisAngle({0.2, 0.5, 1}, 0.4)), engine(axisAngle({0, 0, 1}, 2.9))};
  for (const Quat& q : cases) {
    const PackedQuatKey key = encodePackedKey(q, 0);
    PoseEntry e{};
    decodePackedQuat(e, key);
    const double best = rotationError(e.rotation, q);
    for (int k = -64; k <= 63; ++k) {
      PackedQuatKey other = key;
      other.signAndCorrection = static_cast<uint8_t>((key.signAndCorrection & 0x80) | (k & 0x7F));
      decodePackedQuat(e, other);
      EXPECT_GE(rotationError(e.rotation, q) + 1e-9, best) << "k " << k;
    }
    EXPECT_LT(best, 0.05 * M_PI / 180);
  }
}

TEST(PackedKeyEncode, CorrectionUsedNearAHalfTurn) {
  const Quat q = engine(axisAngle({0.6, 0.8, 0}, 3.09));
  const PackedQuatKey key = encodePackedKey(q, 0);
  int k = key.signAndCorrection & 0x7F;
  if (k & 0x40) k -= 128;
  PackedQuatKey plain = key;
  plain.signAndCorrection &= 0x80;
  PoseEntry a{}, b{};
  decodePackedQuat(a, key);
  decodePackedQuat(b, plain);
  EXPECT_LE(rotationError(a.rotation, q), rotationError(b.rotation, q));
}

// ---- channel choice ----

struct ChannelCase {
  const char* name;
  std::vector<Quat> rotations;
  uint8_t want;
};

std::vector<ChannelCase> channelCases() {
  std::vector<ChannelCase> cases;
  std::vector<Quat> still, hinge, general, tiny;
  for (int f = 0; f < 20; ++f) {
    still.push_back(engine(axisAngle({0.3, 0.4, 0.5}, 0.7)));
    hinge.push_back(engine(axisAngle({0, 0, 1}, 0.05 * f)));
    general.push_back(engine(axisAngle({1, 0.5 * f, 0.2}, 0.1 + 0.03 * f)));
    // Changes far below the tolerance still count as constant.
    tiny.push_back(engine(axisAngle({0, 1, 0}, 0.5 + 1e-6 * f)));
  }
  cases.push_back({"constant", still, PACKED_CONST});
  cases.push_back({"below tolerance", tiny, PACKED_CONST});
  cases.push_back({"z only", hinge, PACKED_Z_KEYS});
  cases.push_back({"general", general, PACKED_KEYS});
  return cases;
}

TEST(ChannelEncode, ChoosesTheCheapestEncodingThatFits) {
  for (const ChannelCase& c : channelCases()) {
    const std::vector<uint8_t> aux(c.rotations.size(), 0);
    const EncodedChannel e = encodeChannel(c.rotations, aux, CHANNEL_TOLERANCE);
    EXPECT_EQ(e.type, c.want) << c.name;
    EXPECT_LE(e.maxError, e.type == PACKED_KEYS ? 1e-3 : CHANNEL_TOLERANCE) << c.name;
  }
}

TEST(ChannelEncode, KeysStayInOneHemisphere) {
  std::vector<Quat> q;
  std::vector<uint8_t> aux;
  for (int f = 0; f < 30; ++f) {
    Quat r = engine(axisAngle({0.2, 1, 0.1}, 0.2 * f));
    if (f % 3 == 1) r = {-r.x, -r.y, -r.z, -r.w};  // same rotation, other sign
    q.push_back(r);
    aux.push_back(static_cast<uint8_t>(f));
  }
  const EncodedChannel e = encodeChannel(q, aux, CHANNEL_TOLERANCE);
  ASSERT_EQ(e.type, PACKED_KEYS);
  PoseEntry prev{}, cur{};
  decodePackedQuat(prev, e.keys[0]);
  for (size_t i = 1; i < e.keys.size(); ++i) {
    decodePackedQuat(cur, e.keys[i]);
    const float d = prev.rotation.x * cur.rotation.x + prev.rotation.y * cur.rotation.y +
                    prev.rotation.z * cur.rotation.z + prev.rotation.w * cur.rotation.w;
    EXPECT_GT(d, 0) << "key " << i;
    EXPECT_EQ(cur.aux, static_cast<int>(i));
    prev = cur;
  }
}

TEST(ChannelEncode, ConstantChannelKeepsItsAuxPerFrame) {
  std::vector<Quat> q(8, engine(axisAngle({0, 1, 0}, 0.3)));
  std::vector<uint8_t> aux = {0, 1, 2, 3, 3, 2, 1, 0};
  EncodedChannel c = encodeChannel(q, aux, CHANNEL_TOLERANCE);
  ASSERT_EQ(c.type, PACKED_CONST);
  c.constant.aux = c.aux.data();
  const void* ptr[1] = {&c.constant};
  const uint8_t types[1] = {PACKED_CONST};
  const RootTranslation roots[8] = {};
  const MotionClip clip = {8, roots, types, ptr};
  for (int f = 0; f < 8; ++f) {
    PoseEntry e{};
    decodeChannel(e, clip, 0, f);
    EXPECT_EQ(e.aux, aux[f]);
    EXPECT_LT(rotationError(e.rotation, q[0]), CHANNEL_TOLERANCE);
  }
}

// ---- footwork ----

TEST(FootSwing, TurnsWithTheBodyInATurningStep) {
  // A step out of a half turn: the body keeps turning while the foot is in
  // the air. Its heading off the body's only shrinks from lift-off to
  // landing, and it lands where the next stance points.
  const Rig rig = makeRig(Character::BOY);
  FootTrack track;
  Stance a, b;
  a.plant = 0;
  a.lift = 5;
  a.yaw = 0;
  b.plant = 15;
  b.lift = 20;
  b.yaw = -170 * DEG;
  b.ground = {20, 0, 40};
  track.stances = {a, b};
  track.heading = [](double t) { return -170 * DEG * smoothstep(t / 15); };
  double prev = std::fabs(footAt(rig, track, a.lift).yaw - track.heading(a.lift));
  for (double t = a.lift + 0.5; t <= b.plant; t += 0.5) {
    const double off = std::fabs(footAt(rig, track, t).yaw - track.heading(t));
    EXPECT_LE(off, prev + 1e-9) << t;
    prev = off;
  }
  EXPECT_NEAR(footAt(rig, track, b.plant - 1e-6).yaw, b.yaw, 1e-3);
  // Without the body's heading the swing eases from one stance's heading to
  // the next, as in a straight gait.
  track.heading = nullptr;
  EXPECT_NEAR(footAt(rig, track, a.lift).yaw, a.yaw, 1e-9);
  EXPECT_NEAR(footAt(rig, track, b.plant - 1e-6).yaw, b.yaw, 1e-3);
}

TEST(FootSwing, StaysOnItsOwnSideOfABodyTurningRound) {
  // The body turns round on the spot while the right foot steps from
  // behind it to in front of it: the foot is carried round with the body,
  // always to its right, where a path straight across the ground would cut
  // under the other leg; a bow takes it out wider halfway.
  const Rig rig = makeRig(Character::BOY);
  Stance a, b;
  a.plant = -5;
  a.lift = 0;
  a.ground = {6, 0, -10};
  b.plant = 10;
  b.lift = 15;
  b.yaw = -M_PI;
  b.ground = rotate(rotY(-M_PI), V3{6, 0, 5});
  FootTrack track;
  track.root = [](double) { return V3{0, 0, 0}; };
  track.heading = [](double t) { return -M_PI * smoothstep(t / 10); };
  const struct { double bow, widest; } cases[] = {{0, 6}, {3, 9}};
  for (const auto& c : cases) {
    a.swingAside = c.bow;
    track.stances = {a, b};
    double least = 1e9, most = -1e9;
    for (double t = a.lift; t <= b.plant; t += 0.25) {
      const V3 onBody = rotate(rotY(-track.heading(t)), footAt(rig, track, t).ankle);
      least = std::min(least, onBody.x);
      most = std::max(most, onBody.x);
    }
    EXPECT_NEAR(least, 6, 1e-6) << "bow " << c.bow;
    EXPECT_NEAR(most, c.widest, 1e-6) << "bow " << c.bow;
  }
}

TEST(FootPivot, SwivelsOnTheBallWhileTheHeelIsUp) {
  // The heel rises at 30 % of the stance; from there the foot turns 60
  // degrees on its ball, which stays where it was put down, and the swing
  // that follows leaves the way the foot then points.
  const Rig rig = makeRig(Character::BOY);
  Stance s, next;
  s.plant = 0;
  s.lift = 10;
  s.ground = {3, 0, 4};
  s.yaw = 10 * DEG;
  s.toeOff = 25 * DEG;
  s.heelOffAt = 0.3;
  s.pivot = -60 * DEG;
  next.plant = 20;
  next.lift = 30;
  next.yaw = s.yaw + s.pivot;
  next.ground = {3, 0, 40};
  FootTrack track;
  track.stances = {s, next};
  auto ball = [&](const FootState& f) { return f.ankle + rotate(rotY(f.yaw) * rotX(f.pitch), rig.ballFromAnkle); };
  const V3 down = ball(footAt(rig, track, 0));
  const struct {
    double t, yaw;
    uint8_t contact;
  } cases[] = {
      {0, 10, CONTACT_HEEL | CONTACT_BALL},
      {2.9, 10, CONTACT_HEEL | CONTACT_BALL},
      {6.5, -20, CONTACT_BALL},
      {10, -50, CONTACT_BALL},
  };
  for (const auto& c : cases) {
    const FootState f = footAt(rig, track, c.t);
    EXPECT_NEAR(f.yaw / DEG, c.yaw, 1e-6) << c.t;
    EXPECT_EQ(f.contact, c.contact) << c.t;
    const V3 at = ball(f);
    EXPECT_NEAR(at.x, down.x, 1e-9) << c.t;
    EXPECT_NEAR(at.z, down.z, 1e-9) << c.t;
  }
  EXPECT_NEAR(footAt(rig, track, 10.01).yaw / DEG, -50, 0.1);
}

TEST(BesideTheHips, TheGroundPointThatStaysBySideOfATurningBody) {
  // A body walking straight has its point where the offsets put it
  // halfway; one that circles a point while facing along its way, the
  // point at its centre keeps beside it the whole time and is the one
  // chosen.
  const V3 centre{20, 0, -5};
  const struct {
    const char* what;
    std::function<V3(double)> root;
    std::function<double(double)> heading;
    double aside, ahead;
    V3 expected;
  } cases[] = {
      {"straight ahead",
       [](double t) {
         return V3{0, 0, 10 * t};
       },
       [](double) { return 0.0; },
       -6,
       4,
       {-6, 0, 54}},
      // Facing -x, its right is +z.
      {"straight, turned",
       [](double t) {
         return V3{-10 * t, 0, 0};
       },
       [](double) { return -M_PI / 2; },
       5,
       0,
       {-50, 0, 5}},
      {"round a point on its left",
       [&](double t) {
         return centre - rotate(rotY(-0.2 * t), V3{-8, 0, 0});
       },
       [](double t) { return -0.2 * t; }, -8, 0, centre},
  };
  for (const auto& c : cases) {
    const V3 p = besideTheHips(c.root, c.heading, 0, 10, c.aside, c.ahead);
    EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.what;
    EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.what;
  }
}

// ---- the shipped clips ----

struct Shipped {
  Character character;
  const CharacterClips* clips;
};

class ShippedMotion : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    for (int i = 0; i < 2; ++i) {
      ValidationMessage why;
      ASSERT_TRUE(generateCharacterMotion(i == 0 ? Character::BOY : Character::GIRL, &source[i], &why)) << why.text;
    }
  }
  Character character() const { return GetParam() == 0 ? Character::BOY : Character::GIRL; }
  const CharacterClips& clips() const { return GetParam() == 0 ? boyClips : girlClips; }
  const BoneRecord* table() const { return GetParam() == 0 ? boyBoneTable : girlBoneTable; }
  static CharacterMotion source[2];
};
CharacterMotion ShippedMotion::source[2];

TEST_P(ShippedMotion, EveryRoleOfTheCharacterIsThereAndNoOther) {
  // The shipped data, the clip table and the behaviour's starts name the
  // same roles.
  const std::span<const StateStart> starts = stateStarts(GetParam() == 0 ? CHARACTER_BOY : CHARACTER_GIRL);
  for (int r = 0; r < ROLE_COUNT; ++r) {
    const ClipRole role = static_cast<ClipRole>(r);
    const bool specified = findSpec(character(), role) != nullptr;
    EXPECT_EQ(roleClip(clips(), role) != nullptr, specified) << CLIP_ROLE_FIELDS[r].name;
    EXPECT_EQ(findRoleStart(starts, role) != nullptr, specified) << CLIP_ROLE_FIELDS[r].name;
  }
}

TEST_P(ShippedMotion, AuthoredForTheSpeedTheBehaviourPlaysAt) {
  // A clip the behaviour plays slower is authored at that many frames a
  // second, so that it moves at its own pace on screen.
  const CharacterMotion& src = source[GetParam()];
  const std::vector<ClipSpec>& specs = clipSpecs(character());
  for (size_t i = 0; i < specs.size(); ++i)
    EXPECT_DOUBLE_EQ(src.raw[i].fps, 25 * behaviourStart(character(), specs[i].role).speedFactor) << specs[i].name;
}

TEST_P(ShippedMotion, FrameCountsAndTravel) {
  for (const ClipSpec& s : clipSpecs(character())) {
    const MotionClip* clip = roleClip(clips(), s.role);
    ASSERT_NE(clip, nullptr) << s.name;
    ValidationMessage why;
    EXPECT_TRUE(validateClip(*clip, BONE_COUNT, &why)) << s.name << ": " << why.text;
    EXPECT_EQ(clip->frameCount, s.frames) << s.name;
    const ClipMetrics m = measureClip(*clip, table(), source[GetParam()].rig, s.loop, nullptr);
    // Along the ground: the axis of travel within 10 %, the other within 0.05.
    const int axis = std::fabs(s.travel[2]) >= std::fabs(s.travel[0]) ? 2 : 0;
    for (int k : {0, 2}) {
      if (k == axis && std::fabs(s.travel[k]) > 0.2) {
        EXPECT_NEAR(m.travel[k], s.travel[k], 0.1 * std::fabs(s.travel[k])) << s.name << " axis " << k;
      } else {
        EXPECT_NEAR(m.travel[k], s.travel[k], 0.05) << s.name << " axis " << k;
      }
    }
    if (s.loop) {
      EXPECT_NEAR(m.travel[1], 0.0, 0.001) << s.name;
    }
  }
}

TEST_P(ShippedMotion, RootHeights) {
  // Standing and walking near the hips' height, running lower.
  const double hips = source[GetParam()].rig.hipHeight * 0.01;
  for (ClipRole r : {ROLE_WALK, ROLE_RUN, ROLE_STAND}) {
    const MotionClip* clip = roleClip(clips(), r);
    if (!clip) continue;
    Vec4 t{};
    clipRootTranslation(t, *clip, 0);
    EXPECT_LT(-t.y, hips + 0.01) << r;
    EXPECT_GT(-t.y, 0.8 * hips) << r;
  }
}

TEST_P(ShippedMotion, FeetStayPlanted) {
  for (const ClipSpec& s : clipSpecs(character())) {
    const ClipMetrics m = measureClip(*roleClip(clips(), s.role), table(), source[GetParam()].rig, s.loop, nullptr);
    EXPECT_GT(m.plantedPairs, 0) << s.name;
    EXPECT_LE(m.skateMeanMm, 1.0) << s.name;
    EXPECT_LE(m.skateMaxMm, 3.0) << s.name;
    EXPECT_LE(m.plantedHeightMm, 5.0) << s.name;
  }
}

TEST_P(ShippedMotion, EncodingError) {
  const CharacterMotion& src = source[GetParam()];
  const std::vector<ClipSpec>& specs = clipSpecs(character());
  for (size_t i = 0; i < specs.size(); ++i) {
    const ClipMetrics m = measureClip(*roleClip(clips(), specs[i].role), table(), src.rig, specs[i].loop, &src.raw[i]);
    EXPECT_LE(m.encodeMaxMm, 2.0) << specs[i].name;
    EXPECT_LE(m.encodeP99Mm, 0.5) << specs[i].name;
  }
}

TEST_P(ShippedMotion, LoopsCloseSmoothly) {
  for (const ClipSpec& s : clipSpecs(character())) {
    if (!s.loop) continue;
    const ClipMetrics m = measureClip(*roleClip(clips(), s.role), table(), source[GetParam()].rig, true, nullptr);
    EXPECT_LE(m.seamDeg, 0.5) << s.name;
    EXPECT_LE(m.seamVelocityDeg, 0.5) << s.name;
    EXPECT_LE(m.seamRootVelocity, 0.003) << s.name;
  }
}

TEST_P(ShippedMotion, HingesBendOneWayWithinHumanRanges) {
  for (const ClipSpec& s : clipSpecs(character())) {
    const ClipMetrics m = measureClip(*roleClip(clips(), s.role), table(), source[GetParam()].rig, s.loop, nullptr);
    EXPECT_GE(m.kneeMinDeg, -0.5) << s.name;
    EXPECT_LE(m.kneeMaxDeg, 162) << s.name;
    EXPECT_GE(m.elbowMinDeg, -0.5) << s.name;
    EXPECT_LE(m.elbowMaxDeg, 150) << s.name;
    EXPECT_LT(m.hingeOffAxisDeg, 0.2) << s.name;
    // A few degrees past the table at the bottom of the boy's jump landing;
    // never a folded joint. The girl stays within it.
    EXPECT_LE(m.rangeExcessDeg, character() == Character::BOY ? 4.5 : 0.5) << s.name << " " << m.rangeWorst;
  }
}

// A clip standing still in the bind pose.
RawClip stillClip(const Rig& rig, int frames) {
  RawClip still;
  still.name = "still";
  still.loop = false;
  SolvedPose bind;
  bind.root = {0, rig.hipHeight, 0};
  for (int b = 0; b < BONE_COUNT; ++b) bind.local[b] = rig.bindLocal[b];
  forwardKinematics(rig, bind);
  still.frames.assign(frames, bind);
  return still;
}

// Largest gap allowed where a blend covers the join, in the trunk and legs
// (a gap there moves the planted feet): 15 degrees. The free arms are judged
// by what the blend shows: no step in one tick more than 5 degrees beyond the
// bone's own fastest in either clip.
constexpr double BLEND_ALLOWANCE_DEG = 15;
constexpr double BLEND_JERK_DEG = 5;

TEST_P(ShippedMotion, JoinsAreSeamless) {
  for (const JoinSpec& j : joinSpecs(character())) {
    const ClipSpec* a = findSpec(character(), j.from);
    const ClipSpec* b = findSpec(character(), j.to);
    const JoinMetrics m = measureJoin(*roleClip(clips(), j.from), *roleClip(clips(), j.to), table(),
                                      clipTurns(character(), j.from), j.blendTicks);
    const std::string name = std::string(a->name) + " -> " + b->name;
    EXPECT_LE(m.heightGapMm, 6.0) << name;
    if (j.blendTicks == 0) {
      EXPECT_LE(m.maxGapDeg, 3.0) << name;
      EXPECT_LE(m.heightGapMm, 5.0) << name;
    } else {
      EXPECT_LE(m.bodyGapDeg, BLEND_ALLOWANCE_DEG) << name << " at " << m.worstBody;
      EXPECT_LE(m.blendJerkDeg, BLEND_JERK_DEG) << name << " at " << m.worstBlend;
    }
  }
}

// The player's easing of a gap into a still pose, worked by hand: each tick
// the shown pose moves the share k / ticks of what is left.
double easedWorstStep(double gap, int ticks) {
  double left = gap, worst = 0;
  for (int k = 1; k <= ticks; ++k) {
    const double step = left * k / ticks;
    worst = std::max(worst, step);
    left -= step;
  }
  return worst;
}

TEST_P(ShippedMotion, JoinMeasuresSeeWhatTheyMeasure) {
  // Two still clips in the bind pose, the second with one bone turned: the
  // gap is that turn; a blend spreads it, less of it in a tick the longer the
  // blend; a turned arm is no gap in the body, a turned spine is.
  const Rig& rig = source[GetParam()].rig;
  auto stillWith = [&](int bone, double deg) {
    RawClip c = stillClip(rig, 24);
    for (SolvedPose& p : c.frames) {
      p.local[bone] = p.local[bone] * rotX(deg * DEG);
      forwardKinematics(rig, p);
    }
    return encodeClip(c);
  };
  struct Case {
    int bone;
    double deg;
    int ticks;
    double bodyGap;
  };
  const Case cases[] = {{FORE_ARM_L, 60, 10, 0}, {FORE_ARM_L, 60, 20, 0}, {UPPER_ARM_R, 40, 5, 0}, {SPINE, 30, 10, 30}};
  const std::unique_ptr<EncodedClip> bind = stillWith(HIPS, 0);
  for (const Case& c : cases) {
    const std::unique_ptr<EncodedClip> turned = stillWith(c.bone, c.deg);
    const JoinMetrics m = measureJoin(bind->clip, turned->clip, table(), false, c.ticks);
    const std::string name = "bone " + std::to_string(c.bone) + " over " + std::to_string(c.ticks);
    EXPECT_NEAR(m.majorGapDeg, c.deg, 0.5) << name;
    EXPECT_NEAR(m.bodyGapDeg, c.bodyGap, 0.5) << name;
    EXPECT_NEAR(m.blendJerkDeg, easedWorstStep(c.deg, c.ticks), 0.5) << name;
    EXPECT_EQ(measureJoin(bind->clip, turned->clip, table(), false, 0).blendJerkDeg, 0) << name;
  }
}

TEST_P(ShippedMotion, GaitsCarryTheirWeight) {
  // Walking, the hips vault over a straight leading leg rather than creep
  // along low on bent knees, the trunk a little forward; running, the body
  // leans into the run and both feet leave the ground between steps.
  struct Case {
    Character character;
    ClipRole role;
    double maxHipDropPct;
    double maxStrikeKneeDeg;  // negative: not judged
    double leanMin, leanMax;
    int minFlight, maxFlight;
  };
  const Case cases[] = {
      {Character::BOY, ROLE_WALK, 5, 10, 2, 6, 0, 0},       {Character::BOY, ROLE_RUN, 100, -1, 10, 16, 4, 100},
      {Character::GIRL, ROLE_WALK, 5, -1, -1, 3, 0, 0},     {Character::GIRL, ROLE_WALK_SLOWING, 5, -1, -1, 3, 0, 0},
      {Character::GIRL, ROLE_RUN, 100, -1, 10, 16, 4, 100},
  };
  for (const Case& c : cases) {
    if (c.character != character()) continue;
    const GaitMetrics m = measureGait(*roleClip(clips(), c.role), table(), source[GetParam()].rig);
    const char* name = findSpec(character(), c.role)->name;
    EXPECT_LE(m.hipDropPct, c.maxHipDropPct) << name;
    EXPECT_GT(m.strikes, 0) << name;
    if (c.maxStrikeKneeDeg >= 0) {
      EXPECT_LT(m.strikeKneeDeg, c.maxStrikeKneeDeg) << name;
    }
    EXPECT_GE(m.leanDeg, c.leanMin) << name;
    EXPECT_LE(m.leanDeg, c.leanMax) << name;
    EXPECT_GE(m.flightFrames, c.minFlight) << name;
    EXPECT_LE(m.flightFrames, c.maxFlight) << name;
  }
}

TEST_P(ShippedMotion, PlantedFeetNeverVisiblyShuffle) {
  // Half a millimetre a frame is below what a viewer sees at any size the
  // saver draws; the landing and recovery out of the jump included.
  for (const ClipSpec& s : clipSpecs(character())) {
    const ClipMetrics m = measureClip(*roleClip(clips(), s.role), table(), source[GetParam()].rig, s.loop, nullptr);
    EXPECT_LE(m.skateMaxMm, 0.55) << s.name;
  }
}

TEST_P(ShippedMotion, HeadsLookAhead) {
  // In every clip and frame the head looks ahead rather than at the ground.
  // The boy's head is modelled level and may nod a few degrees; the girl's
  // is modelled bowed and is carried raised from that, to where her face's
  // own outline reads level (judged on the mesh in carriage_test).
  const double mostBowedDeg = character() == Character::BOY ? 6 : 0;
  for (const ClipSpec& s : clipSpecs(character())) {
    const GaitMetrics m = measureGait(*roleClip(clips(), s.role), table(), source[GetParam()].rig);
    EXPECT_LE(m.headPitchDeg[1], mostBowedDeg) << s.name;
  }
}

TEST_P(ShippedMotion, LimbsPassOutsideTheBody) {
  // The figures' own ellipsoids (the boy's chest, the girl's skull with her
  // hair over it) against the limbs that come closest to them: a hand
  // brought in front of the chest, a forearm raised behind the head.
  struct Case {
    Character character;
    const char* part;
    BodyVolume volume;
    int from, to;
    double limbRadius;
  };
  const Case cases[] = {
      {Character::BOY, "chest", {CHEST, {0, 0.5, 0.6}, {9.8, 9.0, 8.2}}, HAND_L, FINGERS_L, 1.5},
      {Character::BOY, "chest", {CHEST, {0, 0.5, 0.6}, {9.8, 9.0, 8.2}}, HAND_R, FINGERS_R, 1.5},
      {Character::GIRL, "head", {HEAD, {0, 11.6, 1.3}, {11.4, 13.1, 12.3}}, FORE_ARM_L, HAND_L, 2.5},
      {Character::GIRL, "head", {HEAD, {0, 11.6, 1.3}, {11.4, 13.1, 12.3}}, FORE_ARM_R, HAND_R, 2.5},
  };
  for (const Case& c : cases) {
    if (c.character != character()) continue;
    for (const ClipSpec& s : clipSpecs(character())) {
      const LimbClearance m = measureLimbClearance(*roleClip(clips(), s.role), table(), source[GetParam()].rig,
                                                   c.volume, c.from, c.to, c.limbRadius);
      EXPECT_LT(m.depth, 0) << s.name << ": bone " << c.from << " inside the " << c.part << " at frame " << m.frame;
    }
  }
}

TEST_P(ShippedMotion, GaitMeasuresSeeWhatTheyMeasure) {
  // The measures themselves on a clip whose answer is known: standing still
  // in the bind pose drops nothing, leans not at all, never strikes or flies;
  // the same clip lifted clear of the ground is in flight every frame.
  // Limb clearance on the same pose.
  const Rig& rig = source[GetParam()].rig;
  RawClip still = stillClip(rig, 6);
  RawClip lifted = still;
  for (SolvedPose& p : lifted.frames) {
    p.root.y += 10;
    forwardKinematics(rig, p);
  }
  for (SolvedPose& p : still.frames) p.aux[FOOT_L] = p.aux[FOOT_R] = CONTACT_HEEL | CONTACT_BALL;
  // Both heels come down at frame 3: two strikes on straight legs.
  RawClip landing = still;
  for (int f = 0; f < 3; ++f) landing.frames[f].aux[FOOT_L] = landing.frames[f].aux[FOOT_R] = 0;
  const std::unique_ptr<EncodedClip> a = encodeClip(still), b = encodeClip(lifted), c = encodeClip(landing);
  const GaitMetrics s = measureGait(a->clip, table(), rig), l = measureGait(b->clip, table(), rig);
  const GaitMetrics d = measureGait(c->clip, table(), rig);
  EXPECT_EQ(d.strikes, 2);
  EXPECT_LT(d.strikeKneeDeg, 1.0);
  EXPECT_NEAR(s.hipDropPct, 0, 0.1);
  EXPECT_NEAR(s.leanDeg, 0, 3);  // the bind pose's own carriage only
  EXPECT_EQ(s.strikes, 0);
  EXPECT_EQ(s.flightFrames, 0);
  EXPECT_NEAR(s.headPitchDeg[0], 0, 0.5);
  EXPECT_NEAR(s.headPitchDeg[1], 0, 0.5);
  EXPECT_NEAR(l.hipDropPct, -100 * 10 / rig.hipHeight, 0.1);
  EXPECT_EQ(l.flightFrames, 6);
  // A hand inside a volume round its own wrist reaches its centre; the
  // same hand against a small volume at the chest stays clear of it.
  const LimbClearance inside =
      measureLimbClearance(a->clip, table(), rig, {HAND_L, {0, 0, 0}, {3, 3, 3}}, HAND_L, FINGERS_L, 0);
  const LimbClearance clear =
      measureLimbClearance(a->clip, table(), rig, {CHEST, {0, 0, 0}, {3, 3, 3}}, HAND_L, FINGERS_L, 0);
  EXPECT_NEAR(inside.depth, 1, 1e-3);
  EXPECT_LT(clear.depth, 0);
}

TEST_P(ShippedMotion, EveryClipTheBehaviourStartsIsJoined) {
  // Each clip a state starts is measured joining onto what it follows.
  for (const StateStart& s : stateStarts(GetParam() == 0 ? CHARACTER_BOY : CHARACTER_GIRL)) {
    bool joined = false;
    for (const JoinSpec& j : joinSpecs(character())) joined = joined || j.to == s.role;
    EXPECT_TRUE(joined) << CLIP_ROLE_FIELDS[s.role].name;
  }
}

TEST_P(ShippedMotion, ArmsSwingBehindTheBodyInWalksAndRuns) {
  // Walking, the arm swings as far back as forward, bending more as it
  // comes forward; running, the bent arm drives back past the hip. Held
  // forward, the hands would stay ahead of the hips all cycle.
  struct Case {
    ClipRole role;
    double minBackShare;  // wrist's farthest behind over farthest ahead
    double minBackCm;
    double minTimeBehind;  // share of the cycle behind the hips
    double elbowMin, elbowMax;
  };
  const Case cases[] = {{ROLE_WALK, 0.6, 10, 0.4, 10, 80}, {ROLE_RUN, 0.38, 10, 0.3, 55, 100}};
  for (const Case& c : cases) {
    const MotionClip* clip = roleClip(clips(), c.role);
    ASSERT_NE(clip, nullptr);
    const ArmSwingMetrics m = measureArmSwing(*clip, table());
    for (int side = 0; side < 2; ++side) {
      const std::string name = std::string(findSpec(character(), c.role)->name) + (side ? " right" : " left");
      EXPECT_GT(m.frontCm[side], 0) << name;
      EXPECT_GE(m.backCm[side], c.minBackShare * m.frontCm[side]) << name;
      EXPECT_GE(m.backCm[side], c.minBackCm) << name;
      EXPECT_GE(m.behindShare[side], c.minTimeBehind) << name;
      EXPECT_LE(m.behindShare[side], 0.65) << name;
      EXPECT_GE(m.elbowMinDeg[side], c.elbowMin) << name;
      EXPECT_LE(m.elbowMaxDeg[side], c.elbowMax) << name;
    }
  }
}

TEST_P(ShippedMotion, TurnAroundsEndFacingBack) {
  for (const ClipSpec& s : clipSpecs(character())) {
    if (!clipTurns(character(), s.role)) continue;
    const MotionClip& clip = *roleClip(clips(), s.role);
    const PlayedFrame first = playFrame(clip, table(), 0);
    const PlayedFrame last = playFrame(clip, table(), clip.frameCount - 1);
    const double turned = std::fabs(wrapAngle(yawOf(last.world[HIPS]) - yawOf(first.world[HIPS])));
    EXPECT_NEAR(turned, M_PI, 0.05) << s.name;
    // The head leads: halfway through it has turned further than the hips.
    const PlayedFrame mid = playFrame(clip, table(), clip.frameCount / 2);
    const double hips = std::fabs(wrapAngle(yawOf(mid.world[HIPS]) - yawOf(first.world[HIPS])));
    const double head = std::fabs(wrapAngle(yawOf(mid.world[HEAD]) - yawOf(first.world[HEAD])));
    EXPECT_GT(head, hips) << s.name;
  }
}

TEST_P(ShippedMotion, ShippedDataIsWhatTheGeneratorMakes) {
  // The compiled-in clips decode to what the generator encodes today.
  const CharacterMotion& src = source[GetParam()];
  const std::vector<ClipSpec>& specs = clipSpecs(character());
  for (size_t i = 0; i < specs.size(); ++i) {
    const MotionClip& shipped = *roleClip(clips(), specs[i].role);
    const MotionClip& fresh = src.encoded[i]->clip;
    ASSERT_EQ(shipped.frameCount, fresh.frameCount);
    for (int f = 0; f < shipped.frameCount; f += 7)
      for (int b = 0; b < BONE_COUNT; ++b) {
        PoseEntry x{}, y{};
        decodeChannel(x, shipped, b, f);
        decodeChannel(y, fresh, b, f);
        EXPECT_LT(rotationError(x.rotation, y.rotation), 1e-6) << specs[i].name << " frame " << f << " bone " << b;
        EXPECT_EQ(x.aux, y.aux);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(BothCharacters, ShippedMotion, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 0 ? "Boy" : "Girl"; });

}  // namespace

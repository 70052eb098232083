/*
 * Tests the pose steps that come before the skeleton is evaluated: reading one frame,
 * interpolating between frames, reading the root translation, blending two poses and applying a
 * heading. Expected values are built here with plain quaternion arithmetic and compared entry by
 * entry. Top-level bones, those with parent -1, differ from children twice: they get the root flip
 * when sampled and the heading afterwards. Interpolated rotations are expected as weighted sums
 * that are not normalised, and aux values are truncated to whole numbers.
 */
#include "motion/pose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/fixtures.h"
#include "support/math_expect.h"
#include "support/trace_capture.h"

namespace {

using fixtures::TestClip;

// rootFlip stands on the left, so the bone's own rotation acts first and the flip second.
Quat flipped(const Quat& q) {
  Quat out;
  quatMul(out, rootFlip, q);
  return out;
}

// wa is the weight of a. The result is neither normalised nor corrected for sign, so callers must
// pass rotations that already lie in the same hemisphere.
Quat lerp(const Quat& a, const Quat& b, float wa) {
  const float wb = 1.0f - wa;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Five frames on the three-bone table, exact float keys: bone 1 (a child)
// turns about y frame by frame with aux 0, 50, ..., 200; bones 0 and 2 (top
// level) hold other rotations.
struct FiveFrames {
  std::vector<BoneRecord> table = fixtures::threeBoneTable();
  TestClip clip{5};
  std::vector<Quat> child;
  std::vector<Quat> top;
  FiveFrames() {
    for (int f = 0; f < 5; ++f) {
      child.push_back(fixtures::axisAngle(0, 1, 0, 0.2f * f));
      top.push_back(fixtures::axisAngle(1, 0, 0, 0.1f * f));
    }
    // Neighbouring keys are at most 0.2 radians apart, so their signs agree and the plain lerp
    // above predicts the result. The largest aux, 200, still fits the uint8_t of a key.
    std::vector<FloatQuatKey> k0, k1;
    for (int f = 0; f < 5; ++f) {
      k0.push_back(fixtures::floatKey(top[f], static_cast<uint8_t>(f)));
      k1.push_back(fixtures::floatKey(child[f], static_cast<uint8_t>(50 * f)));
    }
    clip.addFloatKeys(k0);
    clip.addFloatKeys(k1);
    clip.addFloatKeys(k0);
    for (int f = 0; f < 5; ++f) clip.setRoot(f, 10.0f * f, -20.0f * f, 30.0f * f);
  }
};

TEST(SampleFrame, RootFlipOnTopLevelBonesOnly) {
  TestClip clip(2);
  for (int b = 0; b < 3; ++b) clip.addConstant(FLOAT_KEYS, {0, 0, 0, 1});
  const auto table = fixtures::threeBoneTable();
  PoseEntry pose[MAX_BONES];
  // With identity keys, a flipped bone shows rootFlip itself, so the exact tolerance of 0 is
  // possible.
  sampleFrame(pose, clip.clip(), 1, 3, table.data());
  EXPECT_TRUE(quatNear(pose[0].rotation, {0, 0, -1, 0}, 0.0f));
  EXPECT_TRUE(quatNear(pose[1].rotation, {0, 0, 0, 1}, 0.0f));
  EXPECT_TRUE(quatNear(pose[2].rotation, {0, 0, -1, 0}, 0.0f));
}

// The top keys turn about x and the flip about z. These do not commute, so a product taken in the
// wrong order would not match.
TEST(SampleFrame, OwnRotationFirstThenHalfTurn) {
  FiveFrames s;
  PoseEntry pose[MAX_BONES];
  sampleFrame(pose, s.clip.clip(), 3, 3, s.table.data());
  EXPECT_TRUE(quatNear(pose[0].rotation, flipped(s.top[3])));
  EXPECT_TRUE(quatNear(pose[1].rotation, s.child[3]));
  EXPECT_EQ(pose[1].aux, 150);
}

TEST(SamplePose, WholeAndFractionalFrames) {
  FiveFrames s;
  struct Case {
    float frame;
    const char* line;
    int i;
    float f;
  };
  const Case cases[] = {
      {0.0f, "get 0\n", 0, 0.0f},   {3.0f, "get 3\n", 3, 0.0f},     {3.25f, "get 3-4\n", 3, 0.25f},
      {0.5f, "get 0-1\n", 0, 0.5f}, {2.75f, "get 2-3\n", 2, 0.75f}, {1.125f, "get 1-2\n", 1, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    PoseEntry pose[MAX_BONES];
    TraceCapture capture;
    samplePose(pose, s.clip.clip(), c.frame, 3, s.table.data());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], c.line);
    // On a whole frame both ends are the same key, so the lerp returns that key and no frame
    // beyond it is needed.
    const int n = c.f == 0.0f ? c.i : c.i + 1;
    // frame i weighs 1 - f, frame i + 1 weighs f
    EXPECT_TRUE(quatNear(pose[1].rotation, lerp(s.child[c.i], s.child[n], 1.0f - c.f)));
    EXPECT_TRUE(quatNear(pose[0].rotation, lerp(flipped(s.top[c.i]), flipped(s.top[n]), 1.0f - c.f)));
    // The mix is truncated, not rounded: frame 3.25 gives 150 * 0.75 + 200 * 0.25 = 162.5 and so
    // 162. The fractions used are exact in binary, which keeps this comparison exact.
    EXPECT_EQ(pose[1].aux, static_cast<int>(50.0f * c.i * (1.0f - c.f) + 50.0f * n * c.f));
  }
}

TEST(SamplePose, NearerKeyframeKeepsItsSign) {
  // frames 3 and 4 of bone 0 (a child here) disagree in sign
  const Quat q3 = {0.0f, 0.2f, 0.0f, std::sqrt(1.0f - 0.04f)};
  const Quat q4 = {0.0f, -0.4f, 0.0f, -std::sqrt(1.0f - 0.16f)};
  // Bone 1 hangs from bone 0 and carries the keys under test. Being a child it gets no flip, which
  // would hide the sign.
  const auto table = fixtures::makeBoneTable({-1, 0});
  TestClip clip(5);
  clip.addConstant(FLOAT_KEYS, {0, 0, 0, 1});
  std::vector<FloatQuatKey> keys(5, fixtures::floatKey({0, 0, 0, 1}));
  keys[3] = fixtures::floatKey(q3);
  keys[4] = fixtures::floatKey(q4);
  clip.addFloatKeys(keys);
  const Quat negQ3 = {-q3.x, -q3.y, -q3.z, -q3.w};
  const Quat negQ4 = {-q4.x, -q4.y, -q4.z, -q4.w};
  struct Case {
    float frame;
    Quat want;
  };
  // When two keys have opposite signs, the one with the larger weight keeps its sign and the other
  // is negated. A plain mix would nearly cancel them.
  const Case cases[] = {
      {3.25f, lerp(q3, negQ4, 0.75f)},  // frame 3's hemisphere
      {3.75f, lerp(q4, negQ3, 0.75f)},  // frame 4's
      {3.5f, lerp(q4, negQ3, 0.5f)},    // at one half, frame 4's
  };
  TraceCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    PoseEntry pose[MAX_BONES];
    samplePose(pose, clip.clip(), c.frame, 2, table.data());
    EXPECT_TRUE(quatNear(pose[1].rotation, c.want));
  }
  PoseEntry pose[MAX_BONES];
  samplePose(pose, clip.clip(), 3.25f, 2, table.data());
  // The same rotation thus comes out with w near 0.96 at frame 3.25 and near -0.95 at 3.5. Code
  // that compares sampled poses must allow for this change of sign.
  EXPECT_GT(pose[1].rotation.w, 0.0f);
  samplePose(pose, clip.clip(), 3.5f, 2, table.data());
  EXPECT_LT(pose[1].rotation.w, 0.0f);
}

TEST(SampleRootTranslation, InterpolatesConvertedFrames) {
  FiveFrames s;
  struct Case {
    float frame;
    Vec4 want;
  };
  // Raw translations are scaled by 0.01 with x and y negated. Frame 2.5 lies at raw (25, -50, 75),
  // which gives (-0.25, 0.5, 0.75).
  const Case cases[] = {
      {0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
      {2.5f, {-0.25f, 0.5f, 0.75f, 0.0f}},  // midpoint of frames 2 and 3
      {3.0f, {-0.3f, 0.6f, 0.9f, 0.0f}},
      {3.75f, {-0.375f, 0.75f, 1.125f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    Vec4 out = {0, 0, 0, 42.0f};
    sampleRootTranslation(out, s.clip.clip(), c.frame);
    EXPECT_TRUE(vec3Near(out, c.want, 1e-6f));
    EXPECT_EQ(out.w, 42.0f);  // not written
  }
}

TEST(BlendPoses, AuxAndWeights) {
  const Quat qa = fixtures::axisAngle(1, 0, 0, 0.6f);
  const Quat qb = fixtures::axisAngle(0, 0, 1, -0.9f);
  const Quat negB = {-qb.x, -qb.y, -qb.z, -qb.w};
  struct Case {
    int auxA, auxB;
    Quat rotB;
    float t;
    int wantAux;
    Quat wantRot;
  };
  // t is the weight of a, so t = 1 returns a and t = 0 returns b. Aux is truncated: 10 * 0.25 + 20
  // * 0.75 = 17.5 becomes 17.
  const Case cases[] = {
      {255, 0, qb, 0.5f, 127, lerp(qa, qb, 0.5f)},
      {255, 0, qb, 1.0f, 255, qa},
      {3, 200, qb, 0.0f, 200, qb},
      {3, 200, negB, 0.0f, 200, qb},  // b negated into a's hemisphere
      {10, 20, qb, 0.25f, 17, lerp(qa, qb, 0.25f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    PoseEntry a[1] = {{c.auxA, qa}};
    PoseEntry b[1] = {{c.auxB, c.rotB}};
    PoseEntry out[1];
    blendPoses(out, a, b, c.t, 1);
    EXPECT_EQ(out[0].aux, c.wantAux);
    EXPECT_TRUE(quatNear(out[0].rotation, c.wantRot));
    // into its own a, and into its own b: the same result
    blendPoses(a, a, b, c.t, 1);
    EXPECT_EQ(a[0].aux, c.wantAux);
    EXPECT_TRUE(quatNear(a[0].rotation, c.wantRot, 0.0f));
    // The call before wrote its result into a, so a must be restored before it serves as input
    // again.
    a[0] = {c.auxA, qa};
    blendPoses(b, a, b, c.t, 1);
    EXPECT_EQ(b[0].aux, c.wantAux);
    EXPECT_TRUE(quatNear(b[0].rotation, c.wantRot, 0.0f));
  }
}

TEST(BlendPoses, TouchesOnlyCountEntries) {
  PoseEntry a[3] = {{1, {0, 0, 0, 1}}, {1, {0, 0, 0, 1}}, {1, {0, 0, 0, 1}}};
  PoseEntry b[3] = {a[0], a[1], a[2]};
  // The nines mark entries that were not written; with a count of 2 the third must keep them.
  PoseEntry out[3] = {{9, {9, 9, 9, 9}}, {9, {9, 9, 9, 9}}, {9, {9, 9, 9, 9}}};
  blendPoses(out, a, b, 0.5f, 2);
  EXPECT_EQ(out[1].aux, 1);
  EXPECT_EQ(out[2].aux, 9);
  PoseEntry copy[3] = {{9, {}}, {9, {}}, {9, {}}};
  copyPose(copy, a, 2);
  EXPECT_EQ(copy[1].aux, 1);
  EXPECT_TRUE(quatNear(copy[1].rotation, {0, 0, 0, 1}, 0.0f));
  EXPECT_EQ(copy[2].aux, 9);
}

TEST(ApplyHeading, TurnsTopLevelBonesOnly) {
  const auto table = fixtures::threeBoneTable();
  const Quat rots[3] = {fixtures::axisAngle(1, 0, 0, 0.3f), fixtures::axisAngle(0, 1, 0, 0.7f),
                        fixtures::axisAngle(0, 0, 1, -0.2f)};
  Quat half;
  // 0x8000 is half of the 65536 units in a full turn.
  quatFromAxisAngle(half, 0x8000, {0, 1, 0, 0});
  struct Case {
    Quat heading;
    bool turnsTop;
  };
  const Case cases[] = {{{0, 0, 0, 1}, false}, {half, true}};
  for (const Case& c : cases) {
    PoseEntry pose[3];
    for (int b = 0; b < 3; ++b) pose[b] = {b, rots[b]};
    applyHeading(pose, c.heading, 3, table.data());
    for (int b = 0; b < 3; ++b) {
      SCOPED_TRACE(b);
      Quat want = rots[b];
      // The heading multiplies from the left, so it turns the already posed bone about the world's
      // axis.
      if (table[b].parent == -1) quatMul(want, c.heading, rots[b]);
      EXPECT_TRUE(quatNear(pose[b].rotation, want));
      EXPECT_EQ(pose[b].aux, b);
    }
    if (c.turnsTop) {
      // Guards against a pass that proves nothing: if the half turn were close to identity, the
      // comparison above would hold even without a heading. Here w drops from 0.99 to about 0 and
      // y changes by as much.
      EXPECT_GT(std::fabs(pose[0].rotation.w - rots[0].w) + std::fabs(pose[0].rotation.y - rots[0].y), 0.5f);
    }
  }
}

}  // namespace

/*
 * Pins down the conventions of the vector, quaternion and matrix functions: which operand a weight
 * belongs to, which rotation acts first, what happens to w, and which elements are left unwritten.
 * Rotations are mostly judged by their effect, either by sending points through a matrix built
 * from the quaternion or by reading back the angle about y in units of 65536 to a turn. Several
 * tests pass the output as one of the inputs, which callers may do. Each test works on its own
 * local values, so their order does not matter.
 */
#include "motion/math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/fixtures.h"
#include "support/math_expect.h"

namespace {

using fixtures::Y_AXIS;
using fixtures::yAngle;

// The matrix can start uninitialised: quatToMat4 writes all but the fourth elements of rows 0-2,
// and those take no part in the transform. Its bottom row has no translation, so p.w does not
// affect the result, whose w is 1 even for a direction given with w = 0.
Vec4 rotate(const Quat& q, const Vec4& p) {
  Mat4 m;
  quatToMat4(m, q);
  Vec4 out;
  mat4TransformPoint(out, m, p);
  return out;
}

TEST(VectorOps, ComponentRules) {
  const Vec4 a = {1.0f, 2.0f, 3.0f, 4.0f};
  const Vec4 b = {10.0f, 20.0f, 30.0f, 40.0f};
  Vec4 out;
  vec4Add(out, a, b);
  EXPECT_TRUE(vecNear(out, {11, 22, 33, 44}));
  vec4Sub(out, a, b);
  EXPECT_TRUE(vecNear(out, {-9, -18, -27, -36}));
  // The previous call left w at -36, so the expected 4 must come from a: the three-component add,
  // subtract and scale carry the first operand's w over.
  vec3Add(out, a, b);
  EXPECT_TRUE(vecNear(out, {11, 22, 33, 4}));
  vec3Sub(out, a, b);
  EXPECT_TRUE(vecNear(out, {-9, -18, -27, 4}));
  vec4Scale(out, a, 2.0f);
  EXPECT_TRUE(vecNear(out, {2, 4, 6, 8}));
  vec3Scale(out, a, 2.0f);
  EXPECT_TRUE(vecNear(out, {2, 4, 6, 4}));
  vec4Lerp(out, a, b, 0.25f);  // a quarter of a, three quarters of b
  EXPECT_TRUE(vecNear(out, {7.75f, 15.5f, 23.25f, 31.0f}));
  // Unlike the functions above, vec3Lerp leaves the output's w alone, which this marker value
  // shows.
  out.w = 99.0f;
  vec3Lerp(out, a, b, 0.25f);
  EXPECT_TRUE(vecNear(out, {7.75f, 15.5f, 23.25f, 99.0f}));
  // The length is taken from x, y and z alone, sqrt(9 + 16) = 5, and w passes through unscaled.
  vec3Normalize(out, {3.0f, 0.0f, 4.0f, 7.0f});
  EXPECT_TRUE(vecNear(out, {0.6f, 0.0f, 0.8f, 7.0f}));
  EXPECT_FLOAT_EQ(vec3Dot(a, b), 140.0f);
  EXPECT_FLOAT_EQ(vec4Dot(a, b), 300.0f);
  // Both inputs have w = 5, yet the cross product sets w to 0.
  vec3Cross(out, {1, 0, 0, 5}, {0, 1, 0, 5});
  EXPECT_TRUE(vecNear(out, {0, 0, 1, 0}));
  EXPECT_FLOAT_EQ(vec4Length({1, 2, 2, 4}), 5.0f);
  // w is left out of the distance: the differences 3, 4 and 0 give 5, however far apart 9 and 0
  // are.
  EXPECT_FLOAT_EQ(vec3Distance({1, 1, 1, 9}, {4, 5, 1, 0}), 5.0f);
  vec4Origin(out);
  EXPECT_TRUE(vecNear(out, {0, 0, 0, 1}));
  vec4Copy(out, a);
  EXPECT_TRUE(vecNear(out, a));
}

// Each component of a cross product or transform needs several input components, so a function
// that stored x before computing y would read its own result. The cross product is tried with the
// output in either operand's place.
TEST(VectorOps, OutputMayAliasInputs) {
  const Vec4 a = {1.0f, -2.0f, 3.0f, 1.0f};
  const Vec4 b = {0.5f, 4.0f, -1.0f, 0.0f};
  Vec4 want;
  vec3Cross(want, a, b);
  Vec4 x = a;
  vec3Cross(x, x, b);
  EXPECT_TRUE(vecNear(x, want));
  x = b;
  vec3Cross(x, a, x);
  EXPECT_TRUE(vecNear(x, want));

  Mat4 m;
  quatToMat4(m, fixtures::axisAngle(1, 2, 3, 0.7f));
  // Adds a translation, so the aliased call also depends on reading the point's w before it is
  // overwritten.
  m.m[3][0] = 4.0f;
  mat4TransformPoint(want, m, a);
  x = a;
  mat4TransformPoint(x, m, x);
  EXPECT_TRUE(vecNear(x, want));
}

TEST(QuatMul, IdentityOnEitherSide) {
  const Quat q = fixtures::axisAngle(1.0f, -2.0f, 0.5f, 1.1f);
  const Quat id = {0, 0, 0, 1};
  Quat out;
  quatMul(out, id, q);
  EXPECT_TRUE(quatNear(out, q));
  quatMul(out, q, id);
  EXPECT_TRUE(quatNear(out, q));
}

TEST(QuatMul, SecondOperandTurnsFirst) {
  // quarter turns about x (A) and about y (B): rotating by quatMul(A, B)
  // equals B's matrix followed by A's.
  const Quat a = fixtures::axisAngle(1, 0, 0, 0.5f * float(M_PI));
  const Quat b = fixtures::axisAngle(0, 1, 0, 0.5f * float(M_PI));
  Quat ab;
  quatMul(ab, a, b);
  const Vec4 points[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.3f, -0.7f, 2.0f, 0}};
  for (const Vec4& p : points) {
    const Vec4 want = rotate(a, rotate(b, p));
    EXPECT_TRUE(vecNear(rotate(ab, p), want));
  }
  // and the order matters for these two
  Quat ba;
  quatMul(ba, b, a);
  const Vec4 p = {1, 0, 0, 0};
  // With a applied last, (1, 0, 0) goes to z and then to y; the other way round it stays on x and
  // then goes to z. The two differences add up to about 2, far above the threshold.
  EXPECT_GT(std::fabs(rotate(ab, p).z - rotate(ba, p).z) + std::fabs(rotate(ab, p).y - rotate(ba, p).y), 0.5f);
}

// Each product component mixes all four components of both operands, so the results must be
// complete before the output is stored.
TEST(QuatMul, OutputMayAliasEitherOperand) {
  const Quat a = fixtures::axisAngle(0.2f, 1, 0, 0.4f);
  const Quat b = fixtures::axisAngle(1, 0.3f, -1, 2.0f);
  Quat want;
  quatMul(want, a, b);
  Quat x = a;
  quatMul(x, x, b);
  EXPECT_TRUE(quatNear(x, want));
  x = b;
  quatMul(x, a, x);
  EXPECT_TRUE(quatNear(x, want));
}

// The low 16 bits are read as a signed angle and shifted right by one to get the half angle, so
// the rotation built is twice a whole number of units. 1001 halves to 500 and builds 1000; -1001
// halves to -501 and builds -1002.
TEST(QuatFromAxisAngle, HalvingShiftTable) {
  struct Case {
    int angle;
    Vec4 axis;
    double wantUnits;  // rotation actually built
  };
  const Case cases[] = {
      {0, Y_AXIS, 0},
      {1, Y_AXIS, 0},  // odd loses a unit toward minus infinity
      {-1, Y_AXIS, -2},
      {2, Y_AXIS, 2},
      {1001, Y_AXIS, 1000},
      {-1001, Y_AXIS, -1002},
      {16384, Y_AXIS, 16384},
      {16384, {0, 2, 0, 0}, 16384},    // axis length does not matter
      {16384 + 65536, Y_AXIS, 16384},  // only the low 16 bits count
      {32767, Y_AXIS, 32766},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Quat q;
    quatFromAxisAngle(q, c.angle, c.axis);
    EXPECT_NEAR(yAngle(q), c.wantUnits, 0.05);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
  }
}

TEST(QuatFromAxisAngle, HalfTurnAndQuarterTurn) {
  Quat q;
  // As a signed 16-bit value 0x8000 is -32768, which halves to -16384, a quarter turn backwards.
  // Its sine is -1, hence the negative y.
  quatFromAxisAngle(q, 0x8000, Y_AXIS);
  EXPECT_TRUE(quatNear(q, {0, -1, 0, 0}));
  // One unit halves to zero, so the result is exactly the identity and can be compared without a
  // tolerance.
  quatFromAxisAngle(q, 1, Y_AXIS);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.w, 1.0f);

  quatFromAxisAngle(q, 16384, Y_AXIS);
  // This fixes the direction of a positive turn about y: +z goes to -x, and +x goes to +z.
  EXPECT_TRUE(vecNear(rotate(q, {0, 0, 1, 0}), {-1, 0, 0, 1}));
  EXPECT_TRUE(vecNear(rotate(q, {1, 0, 0, 0}), {0, 0, 1, 1}));
}

TEST(QuatFromAxisAngle, ForwardDirectionFollowsHeading) {
  // forward at heading theta is (-sin, 0, cos)
  for (int units : {0, 2000, -6000, 16384, 30000}) {
    Quat q;
    quatFromAxisAngle(q, units, Y_AXIS);
    // The headings listed are all even, so halving loses nothing and th is the angle actually
    // built.
    const double th = units * 2.0 * M_PI / 65536.0;
    EXPECT_TRUE(vecNear(rotate(q, {0, 0, 1, 0}), {float(-std::sin(th)), 0, float(std::cos(th)), 1}, 1e-4f));
  }
}

// The angle is negated before it is halved, so the rounding falls the other way from a direct
// call. For 1001, -1001 halves to -501 and turns by -1002, leaving 2998; for -1001, 1001 halves to
// 500 and turns by 1000, leaving 5000.
TEST(QuatTurn, ComposesMinusAngleAfterQ) {
  struct Case {
    int start, angle;
    double want;
  };
  const Case cases[] = {
      {0, 1000, -1000},
      {4000, 1000, 3000},
      {4000, 1001, 2998},  // odd: one more unit off
      {4000, -1001, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Quat q;
    quatFromAxisAngle(q, c.start, Y_AXIS);
    quatTurn(q, c.angle);
    EXPECT_NEAR(yAngle(q), c.want, 0.1);
  }
}

// The weight t belongs to the first operand and 1 - t to the second, so t = 1 returns a. When the
// dot product is negative the second operand is negated first, which keeps the blend from
// cancelling out between q and -q.
TEST(QuatLerp, HemisphereAndWeights) {
  const Quat a = fixtures::axisAngle(1, 1, 0, 0.8f);
  const Quat b = fixtures::axisAngle(0, 1, 1, -0.5f);
  const Quat negA = {-a.x, -a.y, -a.z, -a.w};
  Quat out;
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    quatLerp(out, a, negA, t);  // b is negated to a, so a for every t
    EXPECT_TRUE(quatNear(out, a));
  }
  quatLerp(out, a, b, 1.0f);
  EXPECT_TRUE(quatNear(out, a));
  quatLerp(out, a, b, 0.0f);
  EXPECT_TRUE(quatNear(out, b));
  const Quat negB = {-b.x, -b.y, -b.z, -b.w};
  quatLerp(out, a, negB, 0.0f);
  EXPECT_TRUE(quatNear(out, b));  // negated into a's hemisphere
  // the first operand is never negated
  quatLerp(out, negA, b, 1.0f);
  EXPECT_TRUE(quatNear(out, negA));
}

// The dot product here is exactly zero and b comes back with its sign intact, so negation needs a
// dot strictly below zero.
TEST(QuatLerp, ZeroDotKeepsSecondOperand) {
  const Quat a = {1, 0, 0, 0};
  const Quat b = {0, 0, 0, -1};
  Quat out;
  quatLerp(out, a, b, 0.0f);
  EXPECT_TRUE(quatNear(out, b));
}

TEST(QuatLerp, NotRenormalised) {
  Quat a, b, out;
  quatFromAxisAngle(a, 0, Y_AXIS);
  quatFromAxisAngle(b, 16384, Y_AXIS);  // 90 degrees apart, dot ~0.707
  quatLerp(out, a, b, 0.5f);
  // The two quaternions are 45 degrees apart, half the rotation angle, so their midpoint has
  // length cos(22.5 degrees) = 0.92388. Callers that need unit length must normalise.
  EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w), 0.92388f, 1e-4f);
}

TEST(QuatLerp, OutputMayAlias) {
  const Quat a = fixtures::axisAngle(1, 0, 0, 0.8f);
  const Quat b = fixtures::axisAngle(0, 0, 1, 2.5f);
  Quat want;
  quatLerp(want, a, b, 0.3f);
  Quat x = a;
  quatLerp(x, x, b, 0.3f);
  EXPECT_TRUE(quatNear(x, want));
  x = b;
  quatLerp(x, a, x, 0.3f);
  EXPECT_TRUE(quatNear(x, want));
}

// The matrix is filled with 42 so that untouched elements can be told apart. quatToMat3 writes the
// upper 3x3 block alone; quatToMat4 also sets the bottom row, clearing any old translation, but
// still skips the last column of rows 0-2.
TEST(QuatToMat, WritesOnlyItsElements) {
  Mat4 m;
  for (auto& row : m.m)
    for (float& v : row) v = 42.0f;
  const Quat q = fixtures::axisAngle(0.3f, 1, 0.2f, 0.9f);
  quatToMat3(m, q);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(m.m[r][3], 42.0f);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[3][c], 42.0f);
  quatToMat4(m, q);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m.m[r][3], 42.0f);
  EXPECT_EQ(m.m[3][0], 0.0f);
  EXPECT_EQ(m.m[3][1], 0.0f);
  EXPECT_EQ(m.m[3][2], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(QuatToMat, ShortQuaternionIsUsedAsIs) {
  // no normalisation: a quaternion of length 0.707 goes through the
  // formula as it is
  Mat4 m;
  quatToMat3(m, {0.5f, 0.0f, 0.0f, 0.5f});
  // Tells two formulas apart that agree at unit length. 1 - 2(y^2 + z^2) gives 1 here, while w^2 +
  // x^2 - y^2 - z^2 would give 0.5.
  EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], 0.5f);
  EXPECT_FLOAT_EQ(m.m[2][2], 0.5f);
  EXPECT_FLOAT_EQ(m.m[1][2], -0.5f);
  EXPECT_FLOAT_EQ(m.m[2][1], 0.5f);
}

// Points are row vectors, so translation sits in row 3 and is scaled by the point's w. With w = 2,
// x becomes 1 + 2 * 10 = 21. The result's w is set to 1 with no division by the input's w.
TEST(Mat4TransformPoint, RowVectorsAndW) {
  Mat4 m;
  mat4Identity(m);
  m.m[3][0] = 10.0f;
  m.m[3][1] = 20.0f;
  m.m[3][2] = 30.0f;
  // fourth elements of rows 0-2 take part in nothing
  m.m[0][3] = 7.0f;
  m.m[1][3] = -3.0f;
  m.m[2][3] = 100.0f;
  Vec4 out;
  mat4TransformPoint(out, m, {1, 2, 3, 0});
  EXPECT_TRUE(vecNear(out, {1, 2, 3, 1}));
  mat4TransformPoint(out, m, {1, 2, 3, 1});
  EXPECT_TRUE(vecNear(out, {11, 22, 33, 1}));
  mat4TransformPoint(out, m, {1, 2, 3, 2});
  EXPECT_TRUE(vecNear(out, {21, 42, 63, 1}));
  // The copy has to include the fourth column too, although transforms ignore it.
  Mat4 copy;
  mat4Copy(copy, m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(copy.m[r][c], m.m[r][c]);
}

// The length covers w as well: sqrt(9 + 16) = 5, giving 0.6 and 0.8. The quaternion is normalised
// in place.
TEST(QuatNormalize, AllFourComponents) {
  Quat q = {0, 3, 0, 4};
  quatNormalize(q);
  EXPECT_TRUE(quatNear(q, {0, 0.6f, 0, 0.8f}));
  Quat id;
  quatIdentity(id);
  quatCopy(q, id);
  EXPECT_TRUE(quatNear(q, {0, 0, 0, 1}));
}

}  // namespace

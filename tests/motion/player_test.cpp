/*
 * Tests the motion player from its start values through starting a clip, ticking and turning the
 * heading. A tick samples the clip at the current frame, then advances the frame by the speed and
 * returns 1 when the clip wraps. The tests watch this from outside, through the trace lines a tick
 * writes, the player's fields and the matrices it fills. Both stacks are reset before ticking, and
 * the bone table is set again after a reset of the player. Angles count 65536 units to a full
 * turn.
 */
#include "motion/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/trace.h"
#include "motion/fixtures.h"
#include "support/trace_capture.h"

namespace {

using fixtures::TestClip;
using fixtures::Y_AXIS;
using fixtures::yAngle;

// Builds the first trace line of a tick so that whole strings can be compared. %f prints six
// decimals, so frame 0.5 with 3 bones gives "0.500000 ---- skn 3" and a newline.
std::string skn(float frame, int n) {
  char line[64];
  std::snprintf(line, sizeof line, "%f ---- skn %d\n", frame, n);
  return line;
}

// A player on the three-bone table with the 5-frame clip, walking 0.1 engine
// units per frame along +z with heights -0.80, -0.82, ... per frame.
struct PlayerFixture : ::testing::Test {
  // The player gets a bare pointer into this vector, so the vector must not grow after SetUp and
  // must outlive the player. Members are destroyed in reverse order, which removes the player
  // first.
  std::vector<BoneRecord> table = fixtures::threeBoneTable();
  TestClip walk{5};
  std::unique_ptr<MotionPlayer> player = std::make_unique<MotionPlayer>();
  Mat4 out[3];

  void SetUp() override {
    setTraceSink(nullptr, nullptr);
    fixtures::fillFiveFrameClip(walk);
    resetPlayer(*player);
    player->boneTable = table.data();
  }
  void TearDown() override { resetTraceSink(); }
  // What the character step does each tick.
  int tick() {
    // Skeleton evaluation uses both stacks. A quaternion stack that was never initialised would
    // write a message of its own and upset the tests that count trace lines.
    resetMatrixStack();
    resetQuaternionStack();
    return tickPlayer(out, *player);
  }
  static float height(int frame) { return -0.01f * (80.0f + 2.0f * frame); }
};

// Reads the global player without resetting it, so this holds only while no earlier test has
// changed that object. The other tests here work on players of their own for that reason.
TEST(MotionPlayerStart, ProgramStartValues) {
  const MotionPlayer& p = motionPlayer;
  EXPECT_EQ(p.position.w, 1.0f);
  EXPECT_EQ(p.lastRootTranslation.w, 1.0f);
  EXPECT_EQ(p.rootStep.w, 0.0f);
  EXPECT_EQ(p.heading.w, 1.0f);
  EXPECT_EQ(p.frame, 0.0f);
  EXPECT_EQ(p.clip, nullptr);
  EXPECT_EQ(p.turnWord, 0);
  EXPECT_EQ(p.blendTicks, 0);
  EXPECT_EQ(p.speed, 1.0f);
  EXPECT_EQ(p.boneTable, nullptr);
  EXPECT_EQ(p.blendCounter, 0);
  EXPECT_EQ(p.firstTick, 0);
  auto other = std::make_unique<MotionPlayer>();
  other->frame = 3.0f;
  other->speed = 7.0f;
  other->lastPose[5].aux = 9;
  resetPlayer(*other);
  EXPECT_EQ(other->frame, 0.0f);
  EXPECT_EQ(other->speed, 1.0f);
  EXPECT_EQ(other->position.w, 1.0f);
  // A reset clears the stored pose to plain zeros, w included, so these entries are not identity
  // rotations.
  for (const PoseEntry& e : other->lastPose) {
    EXPECT_EQ(e.aux, 0);
    EXPECT_EQ(e.rotation.w, 0.0f);
  }
}

// Starting a clip replaces the clip, turn, speed and blend settings but leaves position and root
// step alone, so a moving character carries on without a jump. Only the fraction of the old frame
// survives: 7.6 becomes 0.6, which is inside the new clip whatever the old frame was.
TEST_F(PlayerFixture, StartClipKeepsFractionAndMotionState) {
  player->frame = 7.6f;
  player->position = {1, 2, 3, 1};
  player->rootStep = {0.5f, 0, 0, 1};
  startClip(*player, &walk.clip(), 0x18000, 0.37f, 6);
  EXPECT_NEAR(player->frame, 0.6f, 1e-5f);
  EXPECT_EQ(player->clip, &walk.clip());
  EXPECT_EQ(player->turnWord, -32768);  // low 16 bits
  EXPECT_EQ(player->speed, 0.37f);
  EXPECT_EQ(player->blendTicks, 6);
  EXPECT_EQ(player->blendCounter, 0);
  EXPECT_EQ(player->firstTick, 1);
  EXPECT_EQ(player->position.x, 1.0f);
  EXPECT_EQ(player->rootStep.x, 0.5f);
}

TEST_F(PlayerFixture, HalfSpeedSamplesAndWraps) {
  // The last of the five frames closes the loop, so the clip is four frames long: 3.5 + 0.5
  // reaches 4 and wraps to 0 on the eighth tick.
  startClip(*player, &walk.clip(), 0, 0.5f, 0);
  const float frames[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    TraceCapture capture;
    const int wrapped = tick();
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], skn(frames[k], 3));  // the frame before advancing
    const int i = static_cast<int>(frames[k]);
    char get[32];
    // The exact comparison is sound because multiples of one half have exact float values. A whole
    // frame is read alone, and a fractional one names both neighbours.
    if (frames[k] == i)
      std::snprintf(get, sizeof get, "get %d\n", i);
    else
      std::snprintf(get, sizeof get, "get %d-%d\n", i, i + 1);
    EXPECT_EQ(capture.lines()[1], get);
    EXPECT_EQ(wrapped, k == 7 ? 1 : 0);
  }
  EXPECT_EQ(player->frame, 0.0f);
  // the root of the sampled 3.5, moved back by T4 - T0 = (0, -0.08, 0.4)
  EXPECT_NEAR(player->lastRootTranslation.z, 0.35f - 0.4f, 1e-6f);
  // In numbers: the sampled height is (-0.86 - 0.88) / 2 = -0.87, and taking away -0.08 leaves
  // -0.79. For z, 0.35 - 0.4 = -0.05, so the next sample at frame 0 still gives a step of 0.05,
  // the same as inside the clip.
  EXPECT_NEAR(player->lastRootTranslation.y, 0.5f * (height(3) + height(4)) - (height(4) - height(0)), 1e-6f);
}

TEST_F(PlayerFixture, RootMotionAccumulatesThroughWraps) {
  startClip(*player, &walk.clip(), 0, 1.0f, 0);
  // the first tick reuses the start rootStep (zero); then 0.1 per tick, and
  // the loop displacement keeps it 0.1 across every wrap
  for (int k = 0; k < 13; ++k) {
    // Thirteen ticks take in three wraps, at k = 3, 7 and 11, and one more tick to show that the
    // step after the last wrap is still 0.1.
    SCOPED_TRACE(k);
    const int wrapped = tick();
    EXPECT_EQ(wrapped, (k % 4) == 3 ? 1 : 0);
    EXPECT_NEAR(player->position.z, 0.1f * k, 1e-5f);
    EXPECT_NEAR(player->position.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(player->position.y, height(k % 4));  // height from the clip, not accumulated
    // bone 0 carries the position, with its y
    EXPECT_EQ(out[0].m[3][0], player->position.x);
    EXPECT_EQ(out[0].m[3][1], player->position.y);
    EXPECT_EQ(out[0].m[3][2], player->position.z);
  }
}

// The root step is taken in the clip's own axes and turned by the heading before it is added to
// the position. Heading 0 walks along +z, and a quarter turn of 16384 brings that to -x.
TEST_F(PlayerFixture, HeadingTurnsTheWalk) {
  struct Case {
    int heading;
    float dx, dz;  // per tick
  };
  const Case cases[] = {
      {0, 0.0f, 0.1f},
      {16384, -0.1f, 0.0f},  // along -x
      {-16384, 0.1f, 0.0f},
      {0x8000, 0.0f, -0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    resetPlayer(*player);
    player->boneTable = table.data();
    // The heading is written after the reset, which would otherwise put it back to its start
    // value.
    quatFromAxisAngle(player->heading, c.heading, Y_AXIS);
    startClip(*player, &walk.clip(), 0, 1.0f, 0);
    // Nine ticks make eight steps, because the first one adds the zero step left by the reset.
    // That is why the expected distance is 8 * 0.1 = 0.8.
    for (int k = 0; k < 9; ++k) tick();
    EXPECT_NEAR(player->position.x, 8 * c.dx, 1e-4f);
    EXPECT_NEAR(player->position.z, 8 * c.dz, 1e-4f);
  }
}

// The turn given to startClip is applied at each wrap, not at the start. The wrapping tick still
// moves the old way: z reaches 0.3 at k = 3, and the turned step shows from k = 4 on. The second
// wrap, at k = 7, turns the walk forward again.
TEST_F(PlayerFixture, WrapWithHalfTurnReversesTheSteps) {
  startClip(*player, &walk.clip(), 0x8000, 1.0f, 0);
  const float wantZ[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.0f, -0.1f, 0.0f};
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    tick();
    EXPECT_NEAR(player->position.z, wantZ[k], 1e-4f);
    EXPECT_NEAR(player->position.x, 0.0f, 1e-4f);
  }
  // two wraps so far: heading back where it started, within the quantisation
  EXPECT_NEAR(std::fabs(yAngle(player->heading)), 0.0, 2.5);
}

TEST_F(PlayerFixture, FirstTickOfNewClipReusesOldStep) {
  TestClip stand(3);
  fixtures::fillFiveFrameClip(stand);
  // The root stays put in x and z, and the raw height 50 becomes -0.5 after the change of sign and
  // the scale of 0.01.
  for (int f = 0; f < 3; ++f) stand.setRoot(f, 0.0f, 50.0f, 0.0f);
  startClip(*player, &walk.clip(), 0, 1.0f, 0);
  tick();
  tick();
  // Two ticks of walking leave z at 0.1 and the last root at 0.1. Measured against that root, the
  // new clip's root at 0 would give a false step of -0.1, which is why the first tick keeps the
  // old step.
  const float z = player->position.z;
  startClip(*player, &stand.clip(), 0, 1.0f, 0);
  tick();
  EXPECT_NEAR(player->position.z, z + 0.1f, 1e-6f);  // old step
  EXPECT_FLOAT_EQ(player->position.y, -0.5f);        // new clip's height
  tick();
  EXPECT_NEAR(player->position.z, z + 0.1f, 1e-6f);  // standing clip does not move
}

TEST_F(PlayerFixture, BlendInLines) {
  struct Case {
    int blendTicks;
    int lines;
  };
  const Case cases[] = {{10, 10}, {0, 0}, {1, 1}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blendTicks);
    resetPlayer(*player);
    player->boneTable = table.data();
    // At speed 0.25 fourteen ticks end at frame 3.5 without a wrap, so the blend lines depend on
    // the blend length alone.
    startClip(*player, &walk.clip(), 0, 0.25f, c.blendTicks);
    TraceCapture capture;
    for (int k = 0; k < 14; ++k) tick();
    std::vector<std::string> inter;
    for (const auto& line : capture.lines())
      if (line.rfind(" inter ", 0) == 0) inter.push_back(line);
    ASSERT_EQ(static_cast<int>(inter.size()), c.lines);
    for (int k = 0; k < c.lines; ++k) {
      char want[32];
      // The weight is counter / length, so it starts at 0 and stops short of 1. For 3 ticks it
      // runs 0, 0.333333, 0.666667. With a length of 0 there are no lines, and this division is
      // not reached.
      std::snprintf(want, sizeof want, " inter %f\n", static_cast<float>(k) / static_cast<float>(c.blendTicks));
      EXPECT_EQ(inter[k], want);
    }
    // written on consecutive ticks from the first: each follows its tick's line
    for (size_t k = 0; k + 2 < capture.lines().size() && static_cast<int>(k / 3) < c.lines; k += 3) {
      // The text " ---- skn 3" with its newline is 12 characters long, so this requires the match
      // to sit at the very end of the line.
      EXPECT_EQ(capture.lines()[k].find(" ---- skn 3"), capture.lines()[k].size() - 12);
      EXPECT_EQ(capture.lines()[k + 2].rfind(" inter ", 0), 0u);
    }
  }
  TraceCapture capture;
  resetPlayer(*player);
  player->boneTable = table.data();
  startClip(*player, &walk.clip(), 0, 0.25f, 10);
  for (int k = 0; k < 10; ++k) tick();
  EXPECT_EQ(capture.count(" inter 0.000000\n"), 1);
  EXPECT_EQ(capture.count(" inter 0.900000\n"), 1);
}

// Each tick blends the new clip with the pose shown on the tick before, not with a saved copy of
// the old clip's pose. With weights 0, 1/4, 1/2 and 3/4 the share of the old rotation falls to 3/4
// * 1/2 * 1/4 = 0.09375, much faster than a straight fade.
TEST_F(PlayerFixture, BlendIsCumulativeFromTheShownPose) {
  const Quat qa = fixtures::axisAngle(1, 0, 0, 0.9f);
  const Quat qb = fixtures::axisAngle(0, 0, 1, -0.6f);
  TestClip a(3), b(3);
  for (TestClip* c : {&a, &b}) c->addConstant(FLOAT_KEYS, {0, 0, 0, 1});
  a.addConstant(FLOAT_KEYS, qa);
  b.addConstant(FLOAT_KEYS, qb);
  for (TestClip* c : {&a, &b}) c->addConstant(FLOAT_KEYS, {0, 0, 0, 1});
  startClip(*player, &a.clip(), 0, 1.0f, 0);
  tick();
  // Copied now because the next tick overwrites the matrices.
  const Mat4 shownBefore = out[1];
  startClip(*player, &b.clip(), 0, 1.0f, 4);
  Quat shown = qa;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    tick();
    // Once the four blend ticks are over the new clip counts in full, so the small remainder of
    // the old pose disappears on the fifth tick.
    const float t = k < 4 ? k / 4.0f : 1.0f;
    quatLerp(shown, qb, shown, t);
    const Quat& got = player->lastPose[1].rotation;  // bone 1 is a child: no flip, no heading
    EXPECT_NEAR(got.x, shown.x, 1e-5f);
    EXPECT_NEAR(got.z, shown.z, 1e-5f);
    EXPECT_NEAR(got.w, shown.w, 1e-5f);
    if (k == 0) {
      // weight 0: the previous tick's rotations unchanged
      for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(out[1].m[r][col], shownBefore.m[r][col], 1e-6f);
    }
  }
  EXPECT_NEAR(player->lastPose[1].rotation.z, qb.z, 1e-6f);
  EXPECT_EQ(player->blendCounter, 4);
}

TEST(PlayerShippedShape, OneTickOnFortyThreeBones) {
  const auto table = fixtures::makeBoneTable(fixtures::shippedShapeParents());
  TestClip clip(5);
  for (int b = 0; b < 43; ++b)
    clip.addConstant(b % 3 == 0   ? PACKED_KEYS
                     : b % 3 == 1 ? PACKED_CONST
                                  : PACKED_Z_KEYS,
                     fixtures::axisAngle(0.2f, 1.0f, 0.1f * b, 0.3f));
  for (int f = 0; f < 5; ++f) clip.setRoot(f, 0.0f, 70.0f, 5.0f * f);
  auto p = std::make_unique<MotionPlayer>();
  resetPlayer(*p);
  p->boneTable = table.data();
  p->position = {2.0f, 0.0f, -3.0f, 1.0f};
  startClip(*p, &clip.clip(), 0, 0.37f, 0);
  // Sized without spare room, so the tick may write one matrix for each bone and nothing beyond.
  std::vector<Mat4> out(43);  // exactly one per bone
  resetMatrixStack();
  resetQuaternionStack();
  TraceCapture capture;
  EXPECT_EQ(tickPlayer(out.data(), *p), 0);
  ASSERT_GE(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "0.000000 ---- skn 43\n");
  // both top-level bones carry the position
  for (int b : {0, 34}) {
    // Exact equality is possible because the first tick adds a zero step. Only y changes: raw
    // height 70 replaces the starting 0 with -0.7.
    EXPECT_EQ(out[b].m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(out[b].m[3][1], -0.7f);
    EXPECT_EQ(out[b].m[3][2], -3.0f);
  }
  EXPECT_NEAR(p->frame, 0.37f, 1e-6f);
}

TEST(TurnPlayer, AnglesFromIdentity) {
  // A positive result may come out two units short: the angle read back
  // falls just under it, is truncated and then halved.
  struct Case {
    int angle;
    double want;
  };
  // From identity the heading becomes the negated angle, rounded down to an even unit: 1 gives -1
  // and then -2, -1 gives 1 and then 0, and 999 gives -1000.
  const Case cases[] = {
      {1000, -1000}, {1, -2}, {-1, 0}, {0, 0}, {-1000, 1000}, {-999, 998}, {999, -1000}, {16384, -16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto p = std::make_unique<MotionPlayer>();
    resetPlayer(*p);
    turnPlayer(*p, c.angle);
    const double got = yAngle(p->heading);
    if (c.want > 0)
      EXPECT_TRUE(std::fabs(got - c.want) < 0.05 || std::fabs(got - (c.want - 2)) < 0.05) << got;
    else
      EXPECT_NEAR(got, c.want, 0.05);
    EXPECT_EQ(p->heading.x, 0.0f);
    EXPECT_EQ(p->heading.z, 0.0f);
  }
}

// Even a turn of 0 reads the heading as an angle and builds it again. Even negative angles must
// survive this bit for bit, while positive ones may lose two units, such as 1000 becoming 998. Odd
// angles are left out, since they would be rounded.
TEST(TurnPlayer, ZeroTurnQuantisation) {
  auto p = std::make_unique<MotionPlayer>();
  for (int theta : {-2, -4, -1000, -5000, -16384, -30000, -32766}) {
    SCOPED_TRACE(theta);
    quatFromAxisAngle(p->heading, theta, Y_AXIS);
    const Quat before = p->heading;
    turnPlayer(*p, 0);
    EXPECT_EQ(p->heading.y, before.y);  // exactly
    EXPECT_EQ(p->heading.w, before.w);
  }
  for (int theta : {2, 4, 1000, 5000, 16384, 30000, 32766}) {
    SCOPED_TRACE(theta);
    quatFromAxisAngle(p->heading, theta, Y_AXIS);
    turnPlayer(*p, 0);
    Quat same, less;
    quatFromAxisAngle(same, theta, Y_AXIS);
    quatFromAxisAngle(less, theta - 2, Y_AXIS);
    EXPECT_TRUE((p->heading.y == same.y && p->heading.w == same.w) ||
                (p->heading.y == less.y && p->heading.w == less.w));
  }
}

TEST(TurnPlayer, HalfTurnReversesAndOnlyLow16BitsCount) {
  // All three values have 0x8000 in their low 16 bits, so they must give the same half turn.
  for (int angle : {0x8000, -0x8000, 0x18000}) {
    SCOPED_TRACE(angle);
    auto p = std::make_unique<MotionPlayer>();
    resetPlayer(*p);
    quatFromAxisAngle(p->heading, 2000, Y_AXIS);
    turnPlayer(*p, angle);
    Mat4 m;
    quatToMat4(m, p->heading);
    Vec4 f;
    // The direction has w = 0, so only the rotation acts on it. Comparing a turned vector also
    // avoids the sign of the quaternion, as q and -q give the same matrix.
    mat4TransformPoint(f, m, {0, 0, 1, 0});
    const double th = 2000 * 2.0 * M_PI / 65536.0;
    EXPECT_NEAR(f.x, std::sin(th), 1e-3);  // opposite of (-sin, 0, cos)
    EXPECT_NEAR(f.z, -std::cos(th), 1e-3);
    EXPECT_EQ(p->heading.x, 0.0f);
    EXPECT_EQ(p->heading.z, 0.0f);
  }
}

}  // namespace

/*
 * Tests the walk over the bone tree that turns a pose into one matrix per bone, together with the
 * quaternion stack it uses and the check of bone tables. A table ends at a record with id -1 and
 * links its bones by parent, first child and next sibling. Evaluation starts top-level bones at
 * the given position, then adds each child's offset, turned by the rotations above it and scaled
 * by 0.01. The stacks should be reset beforehand, though an uninitialised quaternion stack
 * recovers with a message. Both the stack and the validator stop at 63 levels.
 */
#include "motion/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "motion/fixtures.h"
#include "support/trace_capture.h"

namespace {

using fixtures::makeBoneTable;
using fixtures::shippedShapeParents;

constexpr float EPS = 1e-5f;

// Gives each bone a different offset, so that using the wrong bone's offset shows up in the sums.
// w stays 1, as the validator demands.
std::vector<Vec4> variedOffsets(int n) {
  std::vector<Vec4> o;
  for (int b = 0; b < n; ++b) o.push_back({3.0f * b - 20.0f, -10.0f - b, 0.5f * b, 1.0f});
  return o;
}

class SkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetMatrixStack();
    resetQuaternionStack();
  }
};

TEST(CountBones, CountsBeforeTerminator) {
  BoneRecord empty[1] = {};
  // An id of -1 in the first record makes an empty table, since counting stops there without
  // including it.
  empty[0].id = -1;
  EXPECT_EQ(countBones(empty), 0);
  // The temporary table lives until the whole call has finished, so its data pointer is valid
  // during the count.
  EXPECT_EQ(countBones(fixtures::threeBoneTable().data()), 3);
  EXPECT_EQ(countBones(makeBoneTable(shippedShapeParents()).data()), 43);
}

TEST_F(SkeletonTest, IdentityPoseSumsScaledOffsets) {
  const auto parents = shippedShapeParents();
  const auto offsets = variedOffsets(43);
  const auto table = makeBoneTable(parents, offsets);
  std::vector<PoseEntry> pose(MAX_BONES, PoseEntry{0, {0, 0, 0, 1}});
  std::vector<Mat4> out(43);
  const Vec4 position = {1.5f, -0.25f, 4.0f, 1.0f};
  evaluateSkeleton(out.data(), table.data(), pose.data(), position);
  for (int b = 0; b < 43; ++b) {
    SCOPED_TRACE(b);
    double want[3] = {position.x, position.y, position.z};
    // Climbs from the bone to its top-level ancestor and adds each offset on the way. The loop
    // stops before adding the ancestor's own offset, so a bone directly below bone 0 sits at
    // position + 0.01 * its own offset.
    for (int p = b; parents[p] != -1; p = parents[p]) {  // top-level bone excluded
      want[0] += 0.01 * offsets[p].x;
      want[1] += 0.01 * offsets[p].y;
      want[2] += 0.01 * offsets[p].z;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[b].m[3][k], float(want[k]), 1e-4f);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(out[b].m[r][c], r == c ? 1.0f : 0.0f);
  }
  // both top-level bones sit exactly at the position
  for (int b : {0, 34})
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[b].m[3][k], (&position.x)[k]);
}

// A bone's rotation turns the offsets of its children, not its own. Its own matrix therefore keeps
// its place and changes only in the rotation part.
TEST_F(SkeletonTest, RotationMovesDescendantsNotTheBone) {
  // chain 0 -> 1 -> 2 -> 3, each one unit along x from its parent
  const auto table = makeBoneTable({-1, 0, 1, 2}, std::vector<Vec4>(4, {100.0f, 0.0f, 0.0f, 1.0f}));
  PoseEntry pose[MAX_BONES];
  for (auto& e : pose) e = {0, {0, 0, 0, 1}};
  Mat4 out[4];
  evaluateSkeleton(out, table.data(), pose, {0, 0, 0, 1});
  const float before1[3] = {out[1].m[3][0], out[1].m[3][1], out[1].m[3][2]};
  // bone 1 turns a quarter about z: its children swing around it
  pose[1].rotation = fixtures::axisAngle(0, 0, 1, 0.5f * float(M_PI));
  resetMatrixStack();
  resetQuaternionStack();
  evaluateSkeleton(out, table.data(), pose, {0, 0, 0, 1});
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[1].m[3][k], before1[k], EPS);
  // row 0 of the quarter turn is (0, -1, 0): the x offsets of the
  // children now point along -y
  EXPECT_NEAR(out[2].m[3][0], 1.0f, EPS);
  EXPECT_NEAR(out[2].m[3][1], -1.0f, EPS);
  // Bone 3 hangs one more unit along the turned direction: from (1, -1) it goes to (1, -2).
  EXPECT_NEAR(out[3].m[3][0], 1.0f, EPS);
  EXPECT_NEAR(out[3].m[3][1], -2.0f, EPS);
  // the accumulated rotation reaches every descendant
  for (int b : {1, 2, 3}) {
    EXPECT_NEAR(out[b].m[0][0], 0.0f, EPS);
    EXPECT_NEAR(out[b].m[0][1], -1.0f, EPS);
  }
  EXPECT_NEAR(out[0].m[0][0], 1.0f, EPS);
}

TEST_F(SkeletonTest, ChildRotationComposesAfterParent) {
  const auto table = makeBoneTable({-1, 0, 1});
  PoseEntry pose[MAX_BONES];
  for (auto& e : pose) e = {0, {0, 0, 0, 1}};
  pose[0].rotation = fixtures::axisAngle(1, 0, 0, 0.4f);
  pose[1].rotation = fixtures::axisAngle(0, 1, 0, 1.1f);
  pose[2].rotation = fixtures::axisAngle(0, 0, 1, -0.7f);
  Mat4 out[3];
  evaluateSkeleton(out, table.data(), pose, {0, 0, 0, 1});
  Quat acc = pose[0].rotation;
  // The parent's product stays on the left and the child's rotation is appended on the right, so
  // bone 2 ends with p0 * p1 * p2. The three rotations use different axes, so a changed order
  // would fail.
  for (int b = 1; b < 3; ++b) quatMul(acc, acc, pose[b].rotation);
  Mat4 want;
  quatToMat4(want, acc);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[2].m[r][c], want.m[r][c], EPS);
}

TEST_F(SkeletonTest, OutputMatricesKeepTheirFrame) {
  const auto table = makeBoneTable(shippedShapeParents(), variedOffsets(43));
  std::vector<PoseEntry> pose(MAX_BONES);
  for (int b = 0; b < MAX_BONES; ++b) pose[b] = {0, fixtures::axisAngle(1, 0.1f * b, -0.5f, 0.05f * b + 0.2f)};
  std::vector<Mat4> out(43);
  // Filling with 42 first shows that the last column is written by the evaluation and not just
  // left over from cleared memory.
  for (auto& m : out)
    for (auto& row : m.m)
      for (float& v : row) v = 42.0f;
  evaluateSkeleton(out.data(), table.data(), pose.data(), {2, 3, 4, 1});
  for (int b = 0; b < 43; ++b) {
    SCOPED_TRACE(b);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(out[b].m[r][3], 0.0f);
    EXPECT_EQ(out[b].m[3][3], 1.0f);
  }
  // Pushes and pops must match over the whole tree, branches included. Otherwise repeated
  // evaluations without a reset would creep towards the limit of 63.
  EXPECT_EQ(quaternionStackDepth(), 0);  // balanced
}

TEST_F(SkeletonTest, DeepestTableNeedsNoRecovery) {
  std::vector<int> chain(63);
  // Each bone is the child of the one before it, and bone 0 gets parent -1 from b - 1.
  for (int b = 0; b < 63; ++b) chain[b] = b - 1;
  const auto table = makeBoneTable(chain, std::vector<Vec4>(63, {0.0f, -100.0f, 0.0f, 1.0f}));
  std::vector<PoseEntry> pose(MAX_BONES, PoseEntry{0, {0, 0, 0, 1}});
  std::vector<Mat4> out(63);
  TraceCapture capture;
  evaluateSkeleton(out.data(), table.data(), pose.data(), {0, 0, 0, 1});
  EXPECT_EQ(capture.lines().size(), 0u);
  // Only 62 links count, since bone 0 ignores its offset: 62 * -100 * 0.01 = -62.
  EXPECT_FLOAT_EQ(out[62].m[3][1], -62.0f);
}

TEST_F(SkeletonTest, EmptyTableWritesNothing) {
  BoneRecord empty[1] = {};
  empty[0].id = -1;
  PoseEntry pose[1] = {{0, {0, 0, 0, 1}}};
  Mat4 out[1];
  // The pattern is compared byte by byte, so even a matrix of zeros or an identity written for the
  // empty table would be noticed.
  std::memset(out, 0x55, sizeof out);
  evaluateSkeleton(out, empty, pose, {1, 2, 3, 1});
  unsigned char bytes[sizeof out];
  std::memcpy(bytes, out, sizeof out);
  for (unsigned char c : bytes) ASSERT_EQ(c, 0x55);
}

TEST(QuaternionStack, Messages) {
  const std::string notInit = "Quaternion stack not initialized.\n";
  const std::string overflow = "Quaternion stack overflow!!\n";
  const std::string underflow = "Quaternion stack underflow!!\n";
  {
    // Clearing is not the same as resetting: it leaves the stack uninitialised, and the next push
    // has to report this and set it up.
    clearQuaternionStack();
    TraceCapture capture;
    pushQuaternion();  // as after a reset, then the push
    EXPECT_EQ(capture.count(notInit), 1);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(quaternionStackDepth(), 1);
  }
  {
    resetQuaternionStack();
    TraceCapture capture;
    for (int i = 0; i < 63; ++i) pushQuaternion();
    EXPECT_EQ(capture.lines().size(), 0u);
    EXPECT_EQ(quaternionStackDepth(), 63);
    // A push on a full stack is refused. The message is repeated for each attempt and the depth
    // stays at 63, so one pop would then remove a level that was really pushed.
    pushQuaternion();  // the 64th
    EXPECT_EQ(capture.count(overflow), 1);
    EXPECT_EQ(quaternionStackDepth(), 63);
    pushQuaternion();
    EXPECT_EQ(capture.count(overflow), 2);
    EXPECT_EQ(quaternionStackDepth(), 63);
  }
  {
    resetQuaternionStack();
    TraceCapture capture;
    // A pop on the empty stack reports and leaves the depth at 0 instead of going negative. The
    // push and pop that follow add no message, so the stack is still usable.
    popQuaternion();
    EXPECT_EQ(capture.count(underflow), 1);
    EXPECT_EQ(quaternionStackDepth(), 0);
    pushQuaternion();
    popQuaternion();
    EXPECT_EQ(capture.lines().size(), 1u);
  }
}

TEST(QuaternionStack, EvaluationWithoutResetRecovers) {
  const auto table = fixtures::threeBoneTable();
  PoseEntry pose[MAX_BONES];
  for (auto& e : pose) e = {0, {0, 0, 0, 1}};
  Mat4 out[3];
  // Only the quaternion stack is left uninitialised, so the single expected message can come from
  // nowhere else.
  resetMatrixStack();
  clearQuaternionStack();
  TraceCapture capture;
  evaluateSkeleton(out, table.data(), pose, {0, 0, 0, 1});
  EXPECT_EQ(capture.count("Quaternion stack not initialized.\n"), 1);
  EXPECT_FLOAT_EQ(out[1].m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(out[1].m[0][0], 1.0f);
  // a second evaluation finds the stack initialised
  capture.clear();
  // No reset comes in between: the first evaluation has to leave the quaternion stack initialised
  // and usable.
  evaluateSkeleton(out, table.data(), pose, {0, 0, 0, 1});
  EXPECT_EQ(capture.lines().size(), 0u);
}

TEST(ValidateBoneTable, AcceptsGoodTables) {
  ValidationMessage why;
  EXPECT_TRUE(validateBoneTable(fixtures::threeBoneTable().data(), &why)) << why.text;
  EXPECT_TRUE(validateBoneTable(makeBoneTable(shippedShapeParents()).data(), &why)) << why.text;
  std::vector<int> chain(63);  // 63 levels is the most the matrix stack holds
  for (int b = 0; b < 63; ++b) chain[b] = b - 1;
  EXPECT_TRUE(validateBoneTable(makeBoneTable(chain).data(), &why)) << why.text;
  // The limit on the number of bones is separate from the limit on depth. This table reaches the
  // first while staying one level deep.
  std::vector<int> flat(128, -1);  // 128 bones, all top level
  EXPECT_TRUE(validateBoneTable(makeBoneTable(flat).data(), &why)) << why.text;
}

TEST(ValidateBoneTable, RejectsWithReason) {
  using Edit = std::function<void(std::vector<BoneRecord>&)>;
  struct Case {
    const char* name;
    std::vector<int> parents;
    Edit edit;
    const char* reason;
  };
  std::vector<int> deep(64);
  // Bone 63 sits on level 64, the first one past the limit, so the message names that bone.
  for (int b = 0; b < 64; ++b) deep[b] = b - 1;
  const std::vector<int> base = {-1, 0, 0, -1, 3};  // 0 {1, 2}, 3 {4}
  // Most edits break one link of a good table, yet several rules may then fail at once, and the
  // expected text fixes which is reported. Parent 9 on bone 4 is also a wrong parent but must be
  // named as out of range; a self link would also be reached twice but must be named as a self
  // link.
  const Case cases[] = {
      {"empty", {}, nullptr, "no bones"},
      {"129 bones", std::vector<int>(129, -1), nullptr, "more than 128 bones"},
      {"64 levels", deep, nullptr, "bone 63: tree is deeper than 63 levels"},
      {"child out of range", base, [](auto& t) { t[1].firstChild = 5; }, "bone 1: firstChild 5 is outside -1..4"},
      {"sibling out of range", base, [](auto& t) { t[2].nextSibling = -2; }, "bone 2: nextSibling -2"},
      {"parent out of range", base, [](auto& t) { t[4].parent = 9; }, "bone 4: parent 9"},
      {"self link", base, [](auto& t) { t[1].nextSibling = 1; }, "bone 1: links to itself"},
      {"bone 0 has a parent", base, [](auto& t) { t[0].parent = 3; }, "bone 0: must be a top-level bone"},
      {"wrong parent", base, [](auto& t) { t[2].parent = 1; }, "bone 2: parent is 1 but the bone is a child of 0"},
      {"top level with parent", base, [](auto& t) { t[3].parent = 0; }, "bone 3: top-level bone"},
      {"child off the chain", base, [](auto& t) { t[1].nextSibling = -1; }, "bone 2: not reached from bone 0"},
      {"top level off the chain", base, [](auto& t) { t[0].nextSibling = -1; }, "bone 3: not reached"},
      {"reached twice", base, [](auto& t) { t[4].nextSibling = 2; }, "bone 2: reached more than once"},
      {"sibling cycle", base, [](auto& t) { t[2].nextSibling = 1; }, "bone 1: reached more than once"},
      {"child cycle", base, [](auto& t) { t[4].firstChild = 3; }, "bone 3: reached more than once"},
      {"offset w", base, [](auto& t) { t[4].offset.w = 0.0f; }, "bone 4: offset w is 0, not 1"},
      {"offset nan", base, [](auto& t) { t[2].offset.y = NAN; }, "bone 2: offset is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = makeBoneTable(c.parents);
    // Cases without an edit hold an empty function, and calling that would throw.
    if (c.edit) c.edit(table);
    ValidationMessage why;
    EXPECT_FALSE(validateBoneTable(table.data(), &why));
    // Looks for a part of the message only, so a reason such as "bone 4: parent 9" may leave out
    // the end of the text.
    EXPECT_NE(std::strstr(why.text, c.reason), nullptr) << why.text;
  }
  // A null table is rejected like a bad one, and a caller who does not want the reason may pass
  // null for the message.
  EXPECT_FALSE(validateBoneTable(nullptr, nullptr));
}

}  // namespace

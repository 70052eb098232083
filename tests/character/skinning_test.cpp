#include "character/skinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/math_expect.h"

namespace {

constexpr SkinInfluence END = {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f};

Mat4 identity() {
  Mat4 m;
  mat4Identity(m);
  return m;
}

// A quarter turn about z with a translation.
Mat4 turned(float tx, float ty, float tz) {
  Mat4 m = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {tx, ty, tz, 1}}};
  return m;
}

CharacterEntry entryOf(int vertexCount, const std::vector<SkinTableEntry>& table) {
  CharacterEntry e{};
  e.vertexCount = vertexCount;
  e.skinTable = table.data();
  e.boneCount = static_cast<int>(table.size());
  return e;
}

TEST(SkinVertices, OneInfluenceOfWeightOneEndsExactlyAtTheTransformedOffset) {
  const SkinInfluence list[] = {{0, {12.5f, -40.0f, 3.25f, 1}, {0, 1, 0, 0}, 1.0f}, END};
  const std::vector<SkinTableEntry> table = {{list, 1}};
  const Mat4 matrices[2] = {identity(), turned(0.5f, -0.7f, 2.0f)};
  Vec4 v[1] = {{9, 9, 9, 9}};
  skinVertices(v, matrices, entryOf(1, table));
  Vec4 scaled, want;
  vec3Scale(scaled, list[0].offset, 0.01f);
  mat4TransformPoint(want, matrices[1], scaled);
  EXPECT_TRUE(vec3Near(v[0], want, 0.0f));
  EXPECT_EQ(v[0].w, 1.0f);
}

TEST(SkinVertices, IdentityMatricesGiveTheWeightedSumOfOffsetsInEngineUnits) {
  const SkinInfluence a[] = {{0, {10, 20, 30, 1}, {1, 0, 0, 0}, 0.25f}, {1, {100, 0, 0, 1}, {1, 0, 0, 0}, 1.0f}, END};
  const SkinInfluence b[] = {{0, {-50, 4, 8, 1}, {0, 0, 1, 0}, 0.75f}, END};
  const std::vector<SkinTableEntry> table = {{b, 1}, {a, 0}};  // not in bone order
  const Mat4 matrices[2] = {identity(), identity()};
  Vec4 v[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
  skinVertices(v, matrices, entryOf(3, table));
  EXPECT_NEAR(v[0].x, 0.01 * (0.25 * 10 + 0.75 * -50), 1e-6);
  EXPECT_NEAR(v[0].y, 0.01 * (0.25 * 20 + 0.75 * 4), 1e-6);
  EXPECT_NEAR(v[0].z, 0.01 * (0.25 * 30 + 0.75 * 8), 1e-6);
  EXPECT_NEAR(v[1].x, 1.0, 1e-6);
  EXPECT_EQ(v[1].y, 0.0f);
  // A vertex no influence names is reset to the origin.
  EXPECT_EQ(v[2].x, 0.0f);
  EXPECT_EQ(v[2].y, 0.0f);
  EXPECT_EQ(v[2].z, 0.0f);
  for (const Vec4& p : v) EXPECT_EQ(p.w, 1.0f);
}

TEST(SkinVertices, AListsFirstRecordIsAppliedBeforeTheEndIsLookedFor) {
  // A list whose second record is the end record moves exactly one vertex;
  // nothing after the end record is read.
  const SkinInfluence list[] = {{1, {0, 100, 0, 1}, {0, 1, 0, 0}, 1.0f}, END, {0, {500, 0, 0, 1}, {1, 0, 0, 0}, 1.0f}};
  const std::vector<SkinTableEntry> table = {{list, 0}};
  const Mat4 matrices[1] = {identity()};
  Vec4 v[2] = {{7, 7, 7, 7}, {7, 7, 7, 7}};
  skinVertices(v, matrices, entryOf(2, table));
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_NEAR(v[1].y, 1.0, 1e-6);
}

TEST(SkinVertices, TheShippedCharactersStandOnTheirFeetAtTheirHeights) {
  struct Case {
    int character;
    double height, hips;
  };
  for (const Case c : {Case{1, 1.35, 0.70}, Case{2, 1.72, 0.97}}) {
    const CharacterEntry& e = characterCatalogue[c.character];
    // Bind-pose world matrices from the stored bind rotations, in data axes
    // (y up): each bone's frame composed down the tree.
    std::vector<Mat4> m(e.boneCount);
    std::vector<Quat> world(e.boneCount);
    for (int b = 0; b < e.boneCount; ++b) {
      const BoneRecord& r = e.boneTable[b];
      if (r.parent < 0) {
        world[b] = r.bindRotation;
        quatToMat4(m[b], world[b]);
      } else {
        quatMul(world[b], world[r.parent], r.bindRotation);
        quatToMat4(m[b], world[b]);
        Vec4 t, o;
        vec3Scale(o, r.offset, 0.01f);
        mat4TransformPoint(t, m[r.parent], o);
        m[b].m[3][0] = t.x;
        m[b].m[3][1] = t.y;
        m[b].m[3][2] = t.z;
      }
    }
    std::vector<Vec4> v(e.vertexCount);
    skinVertices(v.data(), m.data(), e);
    float low = 1e9f, high = -1e9f;
    for (const Vec4& p : v) low = std::min(low, p.y), high = std::max(high, p.y);
    SCOPED_TRACE(c.character);
    EXPECT_NEAR(-low, c.hips, 0.03);          // feet on the ground below the hips
    EXPECT_NEAR(high - low, c.height, 0.05);  // top of the head
  }
}

// The skinning loop writes its arithmetic out; it must give what the math
// library's four steps give, to the bit, for both characters under matrices
// that turn, scale and move.
TEST(Skinning, MatchesTheMathLibraryStepsExactly) {
  for (int character : {CHARACTER_BOY, CHARACTER_GIRL}) {
    SCOPED_TRACE(character);
    const CharacterEntry& e = characterCatalogue[character];
    std::vector<Mat4> m(static_cast<size_t>(countBones(e.boneTable)));
    for (size_t b = 0; b < m.size(); ++b) {
      Quat q;
      quatFromAxisAngle(q, static_cast<int>(b * 2741 + 300), Vec4{0.3f, -0.8f, 0.52f, 0.0f});
      quatToMat4(m[b], q);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[b].m[r][c] *= 1.0f + 0.01f * static_cast<float>(b);
      m[b].m[3][0] = 0.37f * static_cast<float>(b);
      m[b].m[3][1] = -1.3f + 0.11f * static_cast<float>(b);
      m[b].m[3][2] = 2.9f / static_cast<float>(b + 1);
    }
    std::vector<Vec4> expected(e.vertexCount);
    for (Vec4& v : expected) vec4Origin(v);
    for (int i = 0; i < e.boneCount; ++i) {
      const SkinTableEntry& t = e.skinTable[i];
      for (const SkinInfluence* r = t.influences;; ++r) {
        Vec4 p;
        vec3Scale(p, r->offset, 0.01f);
        mat4TransformPoint(p, m[t.bone], p);
        vec3Scale(p, p, r->weight);
        vec3Add(expected[r->vertex], expected[r->vertex], p);
        if (r[1].vertex == -1) break;
      }
    }
    std::vector<Vec4> v(e.vertexCount);
    skinVertices(v.data(), m.data(), e);
    for (int i = 0; i < e.vertexCount; ++i) {
      ASSERT_EQ(v[i].x, expected[i].x) << i;
      ASSERT_EQ(v[i].y, expected[i].y) << i;
      ASSERT_EQ(v[i].z, expected[i].z) << i;
      ASSERT_EQ(v[i].w, 1.0f) << i;
    }
  }
}

}  // namespace

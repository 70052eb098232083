#include "character/character_buffers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/trace.h"
#include "character/behaviour.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"
#include "support/math_expect.h"
#include "support/trace_capture.h"

namespace {

// Three bones for both fixture characters; the boy's mesh has 5 vertices,
// the girl's 7, all moved by bone 0 alone.
const BoneRecord BONES[] = {
    {0, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, 1, -1, -1},
    {1, 1, {0, 10, 0, 1}, {0, 0, 0, 1}, 2, -1, 0},
    {2, 2, {0, 10, 0, 1}, {0, 0, 0, 1}, -1, -1, 1},
    {-1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, -1, -1, -1},
};
const uint8_t AUX[40] = {};
const FloatConstChannel STILL = {AUX, 0, {0, 0, 0}, 0.0f, 0.0f, 0.0f};
const void* const CHANNELS[3] = {&STILL, &STILL, &STILL};
const uint8_t TYPES[3] = {FLOAT_CONST, FLOAT_CONST, FLOAT_CONST};
RootTranslation roots[40];
const MotionClip WALK = {40, roots, TYPES, CHANNELS};
const CharacterClips CLIPS = {&WALK, &WALK, &WALK, &WALK, &WALK, &WALK, &WALK, &WALK,
                              &WALK, &WALK, &WALK, &WALK, &WALK, &WALK, &WALK};

#define INFLUENCE(v) \
  { v, {100.0f * (v), 0, 0, 1}, {0, 0, 1, 0}, 1.0f }
#define END \
  { -1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f }
const SkinInfluence BOY_BONE0[] = {INFLUENCE(0), INFLUENCE(1), INFLUENCE(2), INFLUENCE(3), INFLUENCE(4), END};
const SkinInfluence GIRL_BONE0[] = {INFLUENCE(0), INFLUENCE(1), INFLUENCE(2), INFLUENCE(3),
                                    INFLUENCE(4), INFLUENCE(5), INFLUENCE(6), END};
const SkinInfluence NONE[] = {INFLUENCE(0), END};
#undef INFLUENCE
#undef END
// Bones 1 and 2 pull vertex 0 with weight 1 each, which only matters for
// telling the rows apart; every row lists each of its bones once.
const SkinTableEntry BOY_SKIN[3] = {{BOY_BONE0, 0}, {NONE, 1}, {NONE, 2}};
const SkinTableEntry GIRL_SKIN[3] = {{GIRL_BONE0, 0}, {NONE, 1}, {NONE, 2}};

// The girl's mesh has strips, drawn from arrays laid out at set-up: an
// opaque quad and a blended triangle.
const TexCoord GIRL_UVS[2] = {{0.25f, 0.5f}, {0.75f, 0.5f}};
const StripEntry GIRL_STRIPS[] = {{4, -1, -1, -1}, {0, 0, 0, -1}, {0, 1, 0, -1}, {0, 2, 0, -1}, {0, 3, 0, -1},
                                  {3, -1, -1, -1}, {0, 4, 1, -1}, {0, 5, 1, -1}, {0, 6, 1, -1}, {0, -1, -1, -1}};
const StripEntry* const GIRL_LISTS[1] = {GIRL_STRIPS};

const CharacterEntry ROWS[CHARACTER_COUNT] = {
    {0, nullptr, 0, nullptr, nullptr, 0, 0.0f, nullptr, nullptr, 0},
    {5, BOY_SKIN, 3, nullptr, nullptr, 0, 0.5f, BONES, &CLIPS, TEXTURE_RESOURCE_BOY},
    {7, GIRL_SKIN, 3, GIRL_UVS, GIRL_LISTS, 1, 0.5f, BONES, &CLIPS, TEXTURE_RESOURCE_GIRL},
};

int allocations = 0;
int failAt = 0;  // 1-based allocation that fails; 0 none
void* countingAllocator(size_t bytes) {
  ++allocations;
  return allocations == failAt ? nullptr : std::malloc(bytes);
}

class CharacterBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 40; ++i) roots[i] = {0.0f, 70.0f, 10.0f * i};
    setBehaviourCharacters(ROWS);
    setCharacterAllocator(countingAllocator);
    allocations = 0;
    failAt = 0;
    resetPlayer(motionPlayer);
    sceneState = SceneState{};
    sceneState.settings.animationSpeed = 50;
    behaviourState = BehaviourState{};
  }
  void TearDown() override {
    releaseCharacterBuffers();
    setCharacterAllocator(nullptr);
    setBehaviourCharacters(nullptr);
    resetPlayer(motionPlayer);
  }
  // What the scene does at start-up and when Character Type changes.
  void build(int character) {
    sceneState.settings.characterType = character;
    initCharacter(character);
    setupCharacterBuffers();
  }
};

TEST_F(CharacterBuffersTest, SetupSizesTracesAndMakesTheFirstTick) {
  struct Case {
    int character;
    int vertexCount, boneCount, matrixCount;
    const char* vertexLine;
    const char* matrixLine;
  };
  const Case cases[] = {
      {1, 5, 3, 3, "selchara:1   alloc 5 vertex buffer\n", "alloc 3 matrix for animation\n"},
      {2, 7, 3, 3, "selchara:2   alloc 7 vertex buffer\n", "alloc 3 matrix for animation\n"},
      // No character: the boy's skeleton still ticks once, into room made
      // for its bones.
      {0, 0, 0, 3, "selchara:0   alloc 0 vertex buffer\n", "alloc 0 matrix for animation\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    resetPlayer(motionPlayer);
    TraceCapture capture;
    build(c.character);
    const CharacterBuffers& b = characterBuffers;
    ASSERT_NE(b.vertices, nullptr);
    ASSERT_NE(b.matrices, nullptr);
    EXPECT_EQ(b.vertexCount, c.vertexCount);
    EXPECT_EQ(b.boneCount, c.boneCount);
    EXPECT_EQ(b.matrixCount, c.matrixCount);
    EXPECT_EQ(b.character, c.character);
    EXPECT_EQ(capture.count(c.vertexLine), 1);
    EXPECT_EQ(capture.count(c.matrixLine), 1);
    // Order: vertices, matrices, then the tick's own line.
    ASSERT_GE(capture.lines().size(), 4u);
    EXPECT_EQ(capture.lines()[1], c.vertexLine);
    EXPECT_EQ(capture.lines()[2], c.matrixLine);
    EXPECT_EQ(capture.countPrefix("0.000000 ---- skn 3"), 1);
    for (int i = 0; i < b.vertexCount; ++i) {
      EXPECT_EQ(b.vertices[i].x, 0.0f);
      EXPECT_EQ(b.vertices[i].w, 1.0f);
    }
    // Starting values after the first tick, which cannot wrap.
    EXPECT_EQ(behaviourState.state, 0);
    EXPECT_EQ(behaviourState.pendingState, -1);
    EXPECT_EQ(behaviourState.loopState, 0);
    EXPECT_EQ(behaviourState.decisionCountdown, 10);
    EXPECT_EQ(behaviourState.turnRate, 128);
    EXPECT_EQ(motionPlayer.frame, 0.5f);
    EXPECT_EQ(characterPosition.y, b.matrices[0].m[3][1]);
    EXPECT_NE(characterPosition.y, 0.0f);
  }
}

TEST_F(CharacterBuffersTest, DrawTicksAndSkinsWithTheRowItWasBuiltFor) {
  build(1);
  // The setting changes but the scene has not rebuilt yet: still the boy's
  // five vertices, never the girl's seven.
  sceneState.settings.characterType = 2;
  const float frameBefore = motionPlayer.frame;
  drawCharacter();
  EXPECT_EQ(motionPlayer.frame, frameBefore + 0.5f);
  const CharacterBuffers& b = characterBuffers;
  for (int i = 0; i < b.vertexCount; ++i) {
    Vec4 expected;
    mat4TransformPoint(expected, b.matrices[0], Vec4{1.0f * i, 0, 0, 1});
    if (i == 0) {
      // Bones 1 and 2 add their own pull on vertex 0.
      continue;
    }
    EXPECT_TRUE(vec3Near(b.vertices[i], expected, 1e-4f)) << i;
  }

  // The rebuild the scene makes: the girl's sizes from now on.
  releaseCharacterBuffers();
  build(2);
  EXPECT_EQ(characterBuffers.vertexCount, 7);
  EXPECT_EQ(characterBuffers.character, 2);
  drawCharacter();
  EXPECT_NE(characterBuffers.vertices[6].x, 0.0f);
}

TEST_F(CharacterBuffersTest, ReleaseTwiceAndDrawAfterReleaseDoNothing) {
  build(2);
  releaseCharacterBuffers();
  releaseCharacterBuffers();
  const CharacterBuffers& b = characterBuffers;
  EXPECT_EQ(b.vertices, nullptr);
  EXPECT_EQ(b.matrices, nullptr);
  EXPECT_EQ(b.vertexCount, 0);
  EXPECT_EQ(b.boneCount, 0);
  const float frame = motionPlayer.frame;
  drawCharacter();
  EXPECT_EQ(motionPlayer.frame, frame);
}

TEST_F(CharacterBuffersTest, SetupAgainReplacesTheBuffers) {
  build(1);
  build(2);  // without a release: the first buffers must not leak
  EXPECT_EQ(characterBuffers.vertexCount, 7);
  // Vertices and matrices for both, strip arrays for the girl's strips.
  EXPECT_EQ(allocations, 5);
}

TEST_F(CharacterBuffersTest, StripArraysAreLaidOutAtSetupForTheRowsStrips) {
  build(2);
  const StripArrays& a = characterBuffers.strips;
  ASSERT_NE(a.block, nullptr);
  EXPECT_EQ(a.vertexCount, 7);
  EXPECT_EQ(a.opaqueStripCount, 1);
  EXPECT_EQ(a.blendedStripCount, 1);
  EXPECT_EQ(a.opaqueIndexCount, 6);
  EXPECT_EQ(a.blendedIndexCount, 3);
  EXPECT_EQ(a.cardSlotCount, 3);
  // Drawing refreshes the positions from the skinned vertices, y negated.
  drawCharacter();
  const CharacterBuffers& b = characterBuffers;
  for (int v = 0; v < b.vertexCount; ++v) {
    EXPECT_EQ(a.positions[3 * v], b.vertices[v].x) << v;
    EXPECT_EQ(a.positions[3 * v + 1], -b.vertices[v].y) << v;
  }
  EXPECT_EQ(a.positions[3 * 7], b.vertices[4].x);  // the card's first slot
  releaseCharacterBuffers();
  EXPECT_EQ(characterBuffers.strips.block, nullptr);
  EXPECT_EQ(characterBuffers.strips.opaqueIndexCount, 0);
}

TEST_F(CharacterBuffersTest, FailedAllocationLeavesBothEmpty) {
  struct Case {
    int character, failing;
    int matrixLines;  // the matrices' line comes before the strip arrays
  };
  for (const Case c : {Case{1, 1, 0}, Case{1, 2, 0}, Case{2, 3, 1}}) {
    SCOPED_TRACE(c.failing);
    releaseCharacterBuffers();
    resetPlayer(motionPlayer);
    allocations = 0;
    failAt = c.failing;
    TraceCapture capture;
    build(c.character);
    const CharacterBuffers& b = characterBuffers;
    EXPECT_EQ(b.vertices, nullptr);
    EXPECT_EQ(b.matrices, nullptr);
    EXPECT_EQ(b.strips.block, nullptr);
    EXPECT_EQ(b.vertexCount, 0);
    EXPECT_EQ(b.boneCount, 0);
    EXPECT_EQ(capture.count("alloc 3 matrix for animation\n"), c.matrixLines);
    // The behaviour starts but nothing ticks into missing matrices.
    EXPECT_EQ(behaviourState.decisionCountdown, 10);
    EXPECT_EQ(motionPlayer.frame, 0.0f);
    drawCharacter();
    EXPECT_EQ(motionPlayer.frame, 0.0f);
  }
}

TEST_F(CharacterBuffersTest, CompiledInCharactersSizeTheirBuffers) {
  setBehaviourCharacters(nullptr);
  const int boyBones = countBones(characterCatalogue[1].boneTable);
  struct Case {
    int character;
    int vertexCount, boneCount, matrixCount;
  };
  const Case cases[] = {
      {0, 0, 0, boyBones},
      {1, characterCatalogue[1].vertexCount, characterCatalogue[1].boneCount, characterCatalogue[1].boneCount},
      {2, characterCatalogue[2].vertexCount, characterCatalogue[2].boneCount, characterCatalogue[2].boneCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    resetPlayer(motionPlayer);
    TraceCapture capture;
    build(c.character);
    EXPECT_EQ(characterBuffers.vertexCount, c.vertexCount);
    EXPECT_EQ(characterBuffers.boneCount, c.boneCount);
    EXPECT_EQ(characterBuffers.matrixCount, c.matrixCount);
    char line[64];
    std::snprintf(line, sizeof line, "selchara:%d   alloc %d vertex buffer\n", c.character, c.vertexCount);
    EXPECT_EQ(capture.count(line), 1);
    std::snprintf(line, sizeof line, "alloc %d matrix for animation\n", c.boneCount);
    EXPECT_EQ(capture.count(line), 1);
    // The first tick wrote the skeleton's bones and moved the position.
    EXPECT_EQ(capture.countPrefix("0.000000 ---- skn 43"), 1);
    EXPECT_EQ(characterPosition.y, characterBuffers.matrices[0].m[3][1]);
    releaseCharacterBuffers();
  }
}

}  // namespace

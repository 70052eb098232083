// The character's two strip passes on real Mesa.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "character/immediate_mesh.h"
#include "character/skinning.h"
#include "platform/headless/offscreen.h"

namespace {

constexpr int SIZE = 64;

// Two quads: the first strip's first coordinate has u exactly at the
// threshold (opaque pass), the second's above it (blended pass). Engine y
// points down, so the opaque quad at engine y > 0 shows in the lower half.
const Vec4 VERTICES[8] = {
    {-0.9f, 0.1f, 0, 1}, {-0.1f, 0.1f, 0, 1}, {-0.9f, 0.9f, 0, 1}, {-0.1f, 0.9f, 0, 1},
    {0.1f, -0.9f, 0, 1}, {0.9f, -0.9f, 0, 1}, {0.1f, -0.1f, 0, 1}, {0.9f, -0.1f, 0, 1},
};
const TexCoord UVS[3] = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.2f, 0.5f}};
const StripEntry LIST[] = {
    {4, -1, -1, -1}, {0, 0, 0, -1}, {0, 1, 2, -1}, {0, 2, 2, -1}, {0, 3, 2, -1},   {4, -1, -1, -1},
    {0, 4, 1, -1},   {0, 5, 1, -1}, {0, 6, 1, -1}, {0, 7, 1, -1}, {0, -1, -1, -1},
};
const StripEntry* const LISTS[1] = {LIST};

class CharacterPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(gl.open(SIZE, SIZE, &why)) << why;
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // White texture, half transparent: the blended quad shows half strength.
    std::vector<unsigned char> texels(8 * 8 * 4, 255);
    for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 128;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    entry.vertexCount = 8;
    entry.uvs = UVS;
    entry.stripLists = LISTS;
    entry.stripListCount = 1;
    entry.passThreshold = 0.5f;
    ASSERT_TRUE(buildStripArrays(&strips, entry, std::malloc));
    fillStripPositions(&strips, VERTICES);
  }
  void TearDown() override { releaseStripArrays(&strips); }
  void clear() {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Red of the pixel at GL coordinates (x, y) in [-1, 1].
  int red(float x, float y) {
    const std::vector<unsigned char> rgba = gl.readRgba();
    const int col = static_cast<int>((x + 1) / 2 * SIZE), row = static_cast<int>((1 - y) / 2 * SIZE);
    return rgba[(static_cast<size_t>(row) * SIZE + col) * 4];
  }

  OffscreenGl gl;
  GLuint texture = 0;
  CharacterEntry entry{};
  StripArrays strips{};
};

TEST_F(CharacterPasses, EachStripIsDrawnByExactlyOnePassWithYNegated) {
  struct Case {
    bool blended;
    int lowerLeft, upperRight;  // red at the opaque quad's place and the card's
  };
  for (const Case c : {Case{false, 0, 255}, Case{true, 255, 127}}) {
    SCOPED_TRACE(c.blended ? "blended" : "opaque");
    clear();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (c.blended)
      drawBlendedPass(strips, 0.0f);
    else {
      glDisable(GL_BLEND);
      drawOpaquePass(strips, 0.0f);
    }
    glDisable(GL_BLEND);
    EXPECT_EQ(red(-0.5f, -0.5f), c.lowerLeft);
    EXPECT_NEAR(red(0.5f, 0.5f), c.upperRight, 2);
    // Nothing where engine y would put them without the negation.
    EXPECT_EQ(red(-0.5f, 0.5f), 255);
    EXPECT_EQ(red(0.5f, -0.5f), 255);
  }
}

TEST_F(CharacterPasses, GreyZeroDrawsABlackSilhouetteWithSoftCards) {
  clear();
  drawCharacterMesh(VERTICES, entry, 0.0f, texture);
  EXPECT_EQ(red(-0.5f, -0.5f), 0);       // opaque strip: plain black
  EXPECT_NEAR(red(0.5f, 0.5f), 127, 2);  // card: black at the texture's alpha
  clear();
  drawCharacterMesh(VERTICES, entry, 1.0f, texture);
  EXPECT_EQ(red(-0.5f, -0.5f), 255);
}

TEST_F(CharacterPasses, DrawCharacterMeshLeavesTexturingOnBlendingOffDepthWritesOn) {
  clear();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  drawCharacterMesh(VERTICES, entry, 1.0f, texture);
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(depthMask);
  EXPECT_EQ(static_cast<GLuint>(bound), texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CharacterPasses, CardsWriteNoDepth) {
  const Vec4 behind[8] = {
      {-0.9f, 0.1f, 0.5f, 1}, {-0.1f, 0.1f, 0.5f, 1}, {-0.9f, 0.9f, 0.5f, 1}, {-0.1f, 0.9f, 0.5f, 1},
      {-0.9f, 0.1f, 0.9f, 1}, {-0.1f, 0.1f, 0.9f, 1}, {-0.9f, 0.9f, 0.9f, 1}, {-0.1f, 0.9f, 0.9f, 1},
  };
  clear();
  // With this projection larger z is nearer: the card (z 0.9) lies in front
  // of the opaque quad (z 0.5) and passes the depth test.
  drawCharacterMesh(behind, entry, 1.0f, texture);
  EXPECT_EQ(red(-0.5f, -0.5f), 255);
  GLfloat depth = 0;
  glReadPixels(SIZE / 4, SIZE / 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // The depth buffer holds the opaque quad's depth, not the card's.
  EXPECT_NEAR(depth, (1 - 0.5f) / 2, 0.01);
}

// Drawn vertex by vertex, the strips leave the colour and the texture
// coordinate of their last vertices current, and the next frame's opaque
// strips draw with that coordinate; arrays must leave the same.
TEST_F(CharacterPasses, ArraysLeaveTheCurrentColourAndCoordinateTheStripsWould) {
  const StripEntry opaqueOnly[] = {{3, -1, -1, -1}, {0, 0, 2, -1}, {0, 1, 2, -1}, {0, 2, 2, -1}, {0, -1, -1, -1}};
  const StripEntry* const opaqueLists[1] = {opaqueOnly};
  const StripEntry empty[] = {{0, -1, -1, -1}};
  const StripEntry* const emptyLists[1] = {empty};
  struct Case {
    const char* name;
    const StripEntry* const* lists;
  };
  for (const Case c : {Case{"both passes", LISTS}, Case{"opaque only", opaqueLists}, Case{"no strips", emptyLists}}) {
    SCOPED_TRACE(c.name);
    CharacterEntry e = entry;
    e.stripLists = c.lists;
    GLfloat expectedColour[4], expectedCoord[4], colour[4], coord[4];
    for (bool arrays : {false, true}) {
      clear();
      glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
      glTexCoord2f(0.125f, 0.875f);
      if (arrays)
        drawCharacterMesh(VERTICES, e, 1.0f, texture);
      else
        drawCharacterMeshImmediate(VERTICES, e, 1.0f, texture);
      glGetFloatv(GL_CURRENT_COLOR, arrays ? colour : expectedColour);
      glGetFloatv(GL_CURRENT_TEXTURE_COORDS, arrays ? coord : expectedCoord);
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(colour[i], expectedColour[i]) << i;
      EXPECT_EQ(coord[i], expectedCoord[i]) << i;
    }
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  }
}

}  // namespace

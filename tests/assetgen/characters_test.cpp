#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character_data.h"
#include "characters/character_model.h"
#include "characters/mesh.h"
#include "characters/shape.h"

namespace {

// Demands both a refusal and the expected words in the message, so a fixture refused for some
// other reason still fails the test. Callers pass the validate call and why together: why is a
// reference and is read only after validate has filled it.
bool rejects(bool ok, const ValidationMessage& why, const char* reason) {
  return !ok && std::strstr(why.text, reason) != nullptr;
}

// --- the shipped data ------------------------------------------------------

struct Shipped {
  const char* name;
  Character who;
  int32_t vertexCount;
  const SkinTableEntry* skin;
  const TexCoord* uvs;
  int32_t uvCount;
  const StripEntry* strips;
  int resourceId;
  int textureSize;
};

const Shipped SHIPPED[] = {
    {"boy", Character::BOY, boyVertexCount, boySkinTable, boyUvs, boyUvCount, boyStripLists[0], 134, 64},
    {"girl", Character::GIRL, girlVertexCount, girlSkinTable, girlUvs, girlUvCount, girlStripLists[0], 131, 128},
};

class ShippedCharacter : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedCharacter, SkinFollowsEveryRule) {
  const Shipped& s = GetParam();
  ValidationMessage why;
  // Two layers are checked: the table as stored, with its end records and normals, and then the
  // per-vertex influences rebuilt from it.
  EXPECT_TRUE(validateSkinTable(s.skin, BONE_COUNT, s.vertexCount, &why)) << why.text;
  EXPECT_TRUE(skinFromTable(s.skin, BONE_COUNT, s.vertexCount).validate(&why)) << why.text;
}

TEST_P(ShippedCharacter, CountsAreInRange) {
  const Shipped& s = GetParam();
  const RawStrips strips = stripsFromList(s.strips);
  int triangles = 0;
  // A strip of n vertices draws n - 2 triangles, so one of 10 vertices adds 8 to the total.
  for (const RawStrip& st : strips.strips) triangles += static_cast<int>(st.vertices.size()) - 2;
  EXPECT_GE(s.vertexCount, 1800);
  EXPECT_LE(s.vertexCount, 2500);
  EXPECT_GE(triangles, 3000);
  EXPECT_LE(triangles, 3600);
  EXPECT_EQ(s.uvCount, s.vertexCount);
}

TEST_P(ShippedCharacter, BodyIsAClosedManifoldAndStripsStayOnTheirSide) {
  const Shipped& s = GetParam();
  const RawStrips strips = stripsFromList(s.strips);
  std::vector<TexCoord> uvs(s.uvs, s.uvs + s.uvCount);
  RawMesh body;
  std::vector<Triangle> opaque, cards;
  // The first texture coordinate of a strip decides its pass: u up to 0.5 is body, anything beyond
  // is a card. Looking at one corner is enough here because the strips' validate below refuses a
  // strip that has corners on both sides.
  for (const RawStrip& st : strips.strips)
    for (const Triangle& t : stripTriangles(st)) (s.uvs[st.uvs[0]].u <= 0.5f ? opaque : cards).push_back(t);
  // The skin table holds offsets in bone space, so the bind positions are recovered by putting
  // them back on the character's skeleton. Only the opaque triangles go into this mesh, since
  // cards are open sheets and would break the closed-surface rule.
  body.positions = bindPositions(makeSkeleton(s.who), s.skin, BONE_COUNT, s.vertexCount);
  body.triangles = opaque;
  ValidationMessage why;
  EXPECT_TRUE(body.validate(&why)) << why.text;
  // validate expects the body triangles first and takes their count as the boundary, so the cards
  // must be appended after them.
  std::vector<Triangle> all = opaque;
  all.insert(all.end(), cards.begin(), cards.end());
  EXPECT_TRUE(strips.validate(all, static_cast<int>(opaque.size()), s.vertexCount, uvs, 0.5f, &why)) << why.text;
  EXPECT_FALSE(cards.empty());
}

TEST_P(ShippedCharacter, TextureIsWhiteEverywhereAndOpaqueWhereTheBodySamples) {
  const Shipped& s = GetParam();
  const EmbeddedResource* found = nullptr;
  // The loop leaves found null when no resource has the id, and the ASSERT then stops the test
  // before the pointer is used.
  for (int i = 0; i < characterTextureResourceCount; ++i)
    if (characterTextureResources[i].id == s.resourceId) found = &characterTextureResources[i];
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->type, "Texture");
  ValidationMessage why;
  ASSERT_TRUE(validateIndexedTexture(found->data, found->size, &why)) << why.text;
  const RawTexture t = decodeIndexedTexture(found->data, found->size);
  EXPECT_EQ(t.width, s.textureSize);
  EXPECT_EQ(t.height, s.textureSize);
  // The indexed format spends one byte per texel and 1024 bytes on the palette. For the boy that
  // is 16 + 48 + 64 * 64 + 1024 = 5184 bytes, for the girl 17472.
  EXPECT_EQ(found->size, 16u + 48u + static_cast<uint32_t>(s.textureSize * s.textureSize) + 1024u);
  int transparent = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const unsigned char* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
      ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
      // Tests texel centres against the same 0.5 boundary as the strips. At width 64, column 31
      // lies at 0.492 and must be opaque, while column 32 lies at 0.508 and may be transparent.
      if ((x + 0.5) / t.width <= 0.5) {
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
      transparent += p[3] == 0;
    }
  EXPECT_GT(transparent, 0);  // the cards have shapes
}

TEST_P(ShippedCharacter, GeneratorRebuildsTheSameCharacterAndItIsValid) {
  const Shipped& s = GetParam();
  const RawCharacter c = buildCharacter(s.who);
  ValidationMessage why;
  EXPECT_TRUE(c.validate(&why)) << why.text;
  EXPECT_EQ(static_cast<int>(c.positions.size()), s.vertexCount);
  EXPECT_NEAR(c.skeleton.hipHeight, s.who == Character::BOY ? 70 : 97, 5);
}

// The generator function supplies the last part of each test name, so a run can be filtered by
// "boy" or "girl". Such names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Characters, ShippedCharacter, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

// --- each validate() rejects a broken fixture --------------------------------

RawMesh tetrahedron() {
  RawMesh m;
  // The smallest closed mesh: each of the six edges is used by two triangles in opposite
  // directions, with all four faces wound outward. Removing or altering one face therefore breaks
  // a rule at once.
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return m;
}

TEST(RawMeshValidate, AcceptsATetrahedronAndNamesEachBreak) {
  ValidationMessage why;
  ASSERT_TRUE(tetrahedron().validate(&why)) << why.text;
  struct Case {
    const char* what;
    void (*breakIt)(RawMesh&);
    const char* reason;
  };
  const Case cases[] = {
      {"open", [](RawMesh& m) { m.triangles.pop_back(); }, "only one triangle"},
      {"degenerate", [](RawMesh& m) { m.triangles[0] = {0, 0, 1}; }, "degenerate"},
      {"out of range", [](RawMesh& m) { m.triangles[0][1] = 9; }, "names vertex 9"},
      {"flipped", [](RawMesh& m) { m.triangles[0] = {0, 1, 2}; }, "orientation"},
      {"empty", [](RawMesh& m) { m.triangles.clear(); }, "no triangles"},
  };
  for (const Case& c : cases) {
    RawMesh m = tetrahedron();
    c.breakIt(m);
    EXPECT_TRUE(rejects(m.validate(&why), why, c.reason)) << c.what << ": " << why.text;
  }
  // Two tetrahedra sharing one vertex: every edge is fine, the vertex is not.
  RawMesh pinched = tetrahedron();
  RawMesh other = tetrahedron();
  for (V3& p : other.positions) p = V3{-p.x, -p.y, -p.z};
  for (Triangle& t : other.triangles) std::swap(t[1], t[2]);
  appendMesh(pinched, other);
  for (Triangle& t : pinched.triangles)
    for (int& v : t)
      if (v == 4) v = 0;
  EXPECT_TRUE(rejects(pinched.validate(&why), why, "more than one fan")) << why.text;
}

TEST(Polygonise, ASphereComesOutClosedAndOnItsSurface) {
  Shape s;
  s.groups.push_back({1.0});
  Primitive p;
  p.kind = Primitive::ELLIPSOID;
  p.centre = {1, 2, 3};
  p.radii = {5, 5, 5};
  p.bone = 0;
  s.primitives.push_back(p);
  s.prepare();
  // The grid step is 0.8 against a radius of 5, and the mesh must be closed as it comes out. Only
  // after that check does the projection pull the vertices to within 0.001 of the true surface.
  RawMesh m = largestComponent(polygonise(s, 0.8), nullptr);
  ValidationMessage why;
  ASSERT_TRUE(m.validate(&why)) << why.text;
  projectOntoShape(m, s);
  for (const V3& q : m.positions) EXPECT_NEAR(length(q - V3{1, 2, 3}), 5.0, 1e-3);
  // Outward winding: the signed volume is positive and near the sphere's.
  double volume = 0;
  // Sums signed tetrahedra from the origin to each triangle. For a closed mesh the total does not
  // depend on where the origin lies, and inward winding would make it negative. The sphere's
  // volume is about 523.6, and 5 percent allows for the flat facets.
  for (const Triangle& t : m.triangles)
    volume += dot(m.positions[t[0]], cross(m.positions[t[1]], m.positions[t[2]])) / 6;
  EXPECT_NEAR(volume, 4.0 / 3 * M_PI * 125, 0.05 * 4.0 / 3 * M_PI * 125);
}

std::vector<RawInfluence> one(int bone) { return {{bone, 1.0}}; }

RawSkin everyBoneOnce() {
  RawSkin s;
  // Gives each bone one vertex of its own, so a vertex index equals its bone number and no bone is
  // idle. A bad vertex appended to this skin is then the only fault in it.
  for (int b = 0; b < BONE_COUNT; ++b) s.vertices.push_back(one(b));
  return s;
}

TEST(RawSkinValidate, NamesEachBrokenRule) {
  ValidationMessage why;
  ASSERT_TRUE(everyBoneOnce().validate(&why)) << why.text;
  struct Case {
    const char* what;
    std::vector<RawInfluence> vertex;
    const char* reason;
  };
  const Case cases[] = {
      {"none", {}, "no influence"},
      {"five", {{HIPS, 0.2}, {SPINE, 0.2}, {CHEST, 0.2}, {THIGH_L, 0.2}, {SHIN_L, 0.2}}, "at most 4"},
      {"tiny", {{SHIN_L, 0.96}, {THIGH_L, 0.04}}, "below"},
      {"sum", {{SHIN_L, 0.5}, {THIGH_L, 0.4}}, "sum to"},
      {"legs", {{THIGH_L, 0.5}, {THIGH_R, 0.5}}, "do not meet"},
      {"arm and spine", {{UPPER_ARM_L, 0.5}, {SPINE, 0.5}}, "do not meet"},
      {"body and cloth", {{HIPS, 0.5}, {CLOTH_ROOT, 0.5}}, "do not meet"},
      {"twice", {{HEAD, 0.5}, {HEAD, 0.5}}, "twice"},
      {"bone", {{43, 1.0}}, "names bone 43"},
  };
  for (const Case& c : cases) {
    RawSkin s = everyBoneOnce();
    s.vertices.push_back(c.vertex);
    EXPECT_TRUE(rejects(s.validate(&why), why, c.reason)) << c.what << ": " << why.text;
  }
  RawSkin unused = everyBoneOnce();
  unused.vertices[TOE_R] = one(FOOT_R);
  EXPECT_TRUE(rejects(unused.validate(&why), why, "bone 33 moves no vertex")) << why.text;
  // Neighbours that meet: a joint, the hair, the two skirt panels.
  for (auto [a, b] : {std::pair{SHIN_L, THIGH_L}, {CHEST, UPPER_ARM_R}, {HAIR_BACK_2, FRINGE}, {CLOTH_FRONT_2, CLOTH_BACK_3}})
    EXPECT_TRUE(bonesMayShare(a, b)) << a << " " << b;
}

TEST(RawStripsValidate, NamesEachBrokenRule) {
  // A tetrahedron's four triangles as two strips of the body and one card.
  const std::vector<Triangle> triangles = {{0, 2, 1}, {1, 2, 3}, {0, 1, 3}, {0, 3, 2}, {4, 5, 6}};
  const std::vector<TexCoord> uvs = {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.5f, 0.3f}, {0.3f, 0.3f},
                                     {0.7f, 0.1f}, {0.8f, 0.2f}, {0.9f, 0.3f}};
  auto good = [] {
    RawStrips s;
    s.strips.push_back({{0, 2, 1, 3}, {0, 2, 1, 3}});
    s.strips.push_back({{0, 1, 3, 2}, {0, 1, 3, 2}});
    s.strips.back() = {{3, 0, 1}, {3, 0, 1}};
    s.strips.push_back({{0, 3, 2}, {0, 3, 2}});
    s.strips.push_back({{4, 5, 6}, {4, 5, 6}});
    return s;
  };
  ValidationMessage why;
  ASSERT_TRUE(good().validate(triangles, 4, 7, uvs, 0.5f, &why)) << why.text;
  struct Case {
    const char* what;
    void (*breakIt)(RawStrips&);
    const char* reason;
  };
  const Case cases[] = {
      {"short", [](RawStrips& s) { s.strips[2] = {{0, 3}, {0, 3}}; }, "at least 3"},
      {"degenerate", [](RawStrips& s) { s.strips[0] = {{0, 2, 2, 1, 3}, {0, 2, 2, 1, 3}}; }, "degenerate"},
      {"two sides", [](RawStrips& s) { s.strips[3].uvs[1] = 1; }, "both sides"},
      {"missing", [](RawStrips& s) { s.strips.erase(s.strips.begin() + 2); }, "drawn by no strip"},
      {"twice", [](RawStrips& s) { s.strips.push_back(s.strips[2]); }, "left to draw"},
      {"wrong pass", [](RawStrips& s) { s.strips[3].uvs = {0, 1, 2}; }, "not a body triangle"},
      {"winding", [](RawStrips& s) { s.strips[2] = {{3, 0, 2}, {3, 0, 2}}; }, "left to draw"},
      {"vertex range", [](RawStrips& s) { s.strips[3].vertices[2] = 7; }, "names vertex 7"},
  };
  for (const Case& c : cases) {
    RawStrips s = good();
    c.breakIt(s);
    EXPECT_TRUE(rejects(s.validate(triangles, 4, 7, uvs, 0.5f, &why), why, c.reason)) << c.what << ": " << why.text;
  }
  // A vertex no strip uses.
  EXPECT_TRUE(rejects(good().validate(triangles, 4, 8, std::vector<TexCoord>(uvs.begin(), uvs.end()), 0.5f, &why), why,
                      "vertex 7 is used by no strip"))
      << why.text;
}

RawTexture whiteTexture() {
  RawTexture t;
  t.width = t.height = 16;
  t.rgba.assign(16 * 16 * 4, 255);
  // Columns 12 to 15 become transparent. They lie in the right half, where cards may have holes,
  // so the texture remains valid.
  for (int y = 0; y < 16; ++y)
    for (int x = 12; x < 16; ++x) t.rgba[(y * 16 + x) * 4 + 3] = 0;
  return t;
}

TEST(TextureValidate, NamesEachBrokenRule) {
  ValidationMessage why;
  ASSERT_TRUE(whiteTexture().validate(&why)) << why.text;
  RawTexture black = whiteTexture();
  black.rgba[(3 * 16 + 14) * 4 + 0] = 0;  // a transparent texel that is not white
  EXPECT_TRUE(rejects(black.validate(&why), why, "(14, 3) is not white")) << why.text;
  RawTexture hole = whiteTexture();
  hole.rgba[(5 * 16 + 7) * 4 + 3] = 200;
  EXPECT_TRUE(rejects(hole.validate(&why), why, "not opaque")) << why.text;

  const std::vector<unsigned char> good = encodeIndexedTexture(whiteTexture());
  ASSERT_TRUE(validateIndexedTexture(good.data(), good.size(), &why)) << why.text;
  struct Case {
    const char* what;
    size_t at;
    unsigned char value;
    const char* reason;
  };
  const Case cases[] = {
      {"image type", 35, 4, "image type 4"},
      {"header", 28, 40, "picture header of 40"},
      {"pixel count", 24, 1, "bytes of pixels"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    bytes[c.at] = c.value;
    EXPECT_TRUE(rejects(validateIndexedTexture(bytes.data(), bytes.size(), &why), why, c.reason)) << c.what << ": " << why.text;
  }
  std::vector<unsigned char> sixteen = good;  // a palette of 16 colours
  sixteen[20] = 64;
  sixteen[21] = 0;
  EXPECT_TRUE(rejects(validateIndexedTexture(sixteen.data(), sixteen.size(), &why), why, "palette of 64 bytes")) << why.text;
  EXPECT_TRUE(rejects(validateIndexedTexture(good.data(), good.size() - 1, &why), why, "its headers say")) << why.text;
  std::vector<unsigned char> blackPalette = good;
  blackPalette[blackPalette.size() - 4] = 0;  // the colour of alpha 255 is no longer white
  EXPECT_TRUE(rejects(validateIndexedTexture(blackPalette.data(), blackPalette.size(), &why), why, "not white")) << why.text;
}

TEST(SkinTableValidate, NamesEachBrokenRule) {
  static const SkinInfluence list[] = {{0, {1, 2, 3, 1}, {0, 1, 0, 0}, 1.0f}, {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
  static const SkinInfluence empty[] = {{-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
  static const SkinInfluence badEnd[] = {{0, {1, 2, 3, 1}, {0, 1, 0, 0}, 1.0f}, {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, 0.0f}};
  static const SkinInfluence badNormal[] = {{0, {1, 2, 3, 1}, {0, 2, 0, 0}, 1.0f}, {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
  ValidationMessage why;
  const SkinTableEntry good[2] = {{list, 1}, {list, 0}};
  ASSERT_TRUE(validateSkinTable(good, 2, 1, &why)) << why.text;
  struct Case {
    const char* what;
    SkinTableEntry table[2];
    int vertices;
    const char* reason;
  };
  const Case cases[] = {
      {"empty list", {{list, 0}, {empty, 1}}, 1, "is empty"},
      {"end record", {{list, 0}, {badEnd, 1}}, 1, "end record"},
      {"normal", {{list, 0}, {badNormal, 1}}, 1, "normal"},
      {"bone twice", {{list, 0}, {list, 0}}, 1, "listed twice"},
      {"vertex range", {{list, 0}, {list, 1}}, 0, "moves vertex 0 of 0"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(rejects(validateSkinTable(c.table, 2, c.vertices, &why), why, c.reason)) << c.what << ": " << why.text;
}

}  // namespace

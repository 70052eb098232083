#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "built_characters.h"
#include "character_data.h"
#include "characters/character_model.h"
#include "characters/figures.h"
#include "characters/mesh.h"
#include "characters/shape.h"
#include "motion/pose.h"
#include "motion_data.h"
#include "texture_data.h"

namespace {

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

void PrintTo(const Shipped& s, std::ostream* os) { *os << s.name; }

class ShippedCharacter : public ::testing::TestWithParam<Shipped> {};

const EmbeddedResource* shippedTexture(const Shipped& s) {
  for (int i = 0; i < characterTextureResourceCount; ++i)
    if (characterTextureResources[i].id == s.resourceId) return &characterTextureResources[i];
  return nullptr;
}

TEST_P(ShippedCharacter, SkinFollowsEveryRule) {
  const Shipped& s = GetParam();
  ValidationMessage why;
  EXPECT_TRUE(validateSkinTable(s.skin, BONE_COUNT, s.vertexCount, &why)) << why.text;
  EXPECT_TRUE(skinFromTable(s.skin, BONE_COUNT, s.vertexCount).validate(&why)) << why.text;
}

TEST_P(ShippedCharacter, CountsAreInRange) {
  const Shipped& s = GetParam();
  const RawStrips strips = stripsFromList(s.strips);
  int triangles = 0;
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
  for (const RawStrip& st : strips.strips)
    for (const Triangle& t : stripTriangles(st)) (s.uvs[st.uvs[0]].u <= 0.5f ? opaque : cards).push_back(t);
  body.positions = bindPositions(makeSkeleton(s.who), s.skin, BONE_COUNT, s.vertexCount);
  body.triangles = opaque;
  ValidationMessage why;
  EXPECT_TRUE(body.validate(&why)) << why.text;
  std::vector<Triangle> all = opaque;
  all.insert(all.end(), cards.begin(), cards.end());
  EXPECT_TRUE(strips.validate(all, static_cast<int>(opaque.size()), s.vertexCount, uvs, 0.5f, &why)) << why.text;
  EXPECT_FALSE(cards.empty());
}

TEST_P(ShippedCharacter, TextureIsWhiteEverywhereAndOpaqueWhereTheBodySamples) {
  const Shipped& s = GetParam();
  const EmbeddedResource* found = shippedTexture(s);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->type, "Texture");
  ValidationMessage why;
  ASSERT_TRUE(validateIndexedTexture(found->data, found->size, &why)) << why.text;
  const RawTexture t = decodeIndexedTexture(found->data, found->size);
  EXPECT_EQ(t.width, s.textureSize);
  EXPECT_EQ(t.height, s.textureSize);
  EXPECT_EQ(found->size, 16u + 48u + static_cast<uint32_t>(s.textureSize * s.textureSize) + 1024u);
  int transparent = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const unsigned char* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
      ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
      if ((x + 0.5) / t.width <= 0.5) {
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
      transparent += p[3] == 0;
    }
  EXPECT_GT(transparent, 0);  // the cards have shapes
}

// The hem cards' soft edge: across the card's depth (along a texture row of
// the hem's band, the lowest third of the rows, away from its margins) the
// alpha falls from full to nothing within a tenth of the card's columns,
// about a pixel near the camera, as sharp as the body's own outline. A
// falloff over a third of the card read as fur.
TEST_P(ShippedCharacter, HemCardEdgeIsAsSharpAsTheOutline) {
  const Shipped& s = GetParam();
  const EmbeddedResource* found = shippedTexture(s);
  ASSERT_NE(found, nullptr);
  const RawTexture t = decodeIndexedTexture(found->data, found->size);
  const int allowed = (t.width / 2 + 9) / 10;
  int longest = 0, edges = 0;
  for (int y = t.height * 2 / 3 + 3; y < t.height - 3; ++y) {
    int run = 0;
    bool sawEdge = false;
    for (int x = t.width / 2; x < t.width; ++x) {
      const int a = t.rgba[(static_cast<size_t>(y) * t.width + x) * 4 + 3];
      run = a > 12 && a < 243 ? run + 1 : 0;
      longest = std::max(longest, run);
      sawEdge = sawEdge || a < 13;
    }
    edges += sawEdge;
  }
  EXPECT_GT(edges, 0);  // the hem does end inside its band
  EXPECT_LE(longest, allowed) << "texels of partial cover in a row of the hem band";
  // The hem's cards meet end to end round the hem, sampling the band's
  // first and last rows: their roots are covered there too, or the meeting
  // shows as a pale seam.
  const int root = (t.width / 2 + 2) + 2;
  for (int y : {(t.height * 2 + 2) / 3, t.height - 1})
    EXPECT_EQ(static_cast<int>(t.rgba[(static_cast<size_t>(y) * t.width + root) * 4 + 3]), 255) << "row " << y;
}

TEST_P(ShippedCharacter, GeneratorRebuildsTheSameCharacterAndItIsValid) {
  const Shipped& s = GetParam();
  const RawCharacter& c = builtCharacter(s.who);
  ValidationMessage why;
  EXPECT_TRUE(c.validate(&why)) << why.text;
  EXPECT_EQ(static_cast<int>(c.positions.size()), s.vertexCount);
  EXPECT_NEAR(c.skeleton.hipHeight, s.who == Character::BOY ? 70 : 97, 5);
}

// --- proportions in the bind pose --------------------------------------------

// Heights on the closed surface, hair included, cards left out: the whole
// figure from the ground, and the head from its top down to the chin. The
// chin is the lowest point of the face's midline that the head bone carries
// more than anything else.
struct HeadMeasure {
  double total = 0, head = 0;
};

HeadMeasure measureHead(const RawCharacter& c) {
  const V3 headJoint = c.skeleton.bones[HEAD].joint;
  double top = -1e9, chin = 1e9;
  for (size_t v = 0; v < c.closed.positions.size(); ++v) {
    const V3& p = c.positions[v];
    top = std::max(top, p.y);
    if (std::fabs(p.x) > 3 || p.z < headJoint.z + 2) continue;
    const std::vector<RawInfluence>& in = c.skin.vertices[v];
    const auto most =
        std::max_element(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; });
    if (most->bone == HEAD) chin = std::min(chin, p.y);
  }
  return {top + c.skeleton.hipHeight, top - chin};
}

TEST(CharacterProportions, HeadHeightsSuitEachAge) {
  // The boy is about ten, the girl a young woman.
  const struct {
    Character who;
    const char* name;
    double least, most;
  } cases[] = {{Character::BOY, "boy", 5.2, 5.8}, {Character::GIRL, "girl", 6.3, 7.3}};
  for (const auto& k : cases) {
    const HeadMeasure m = measureHead(builtCharacter(k.who));
    ASSERT_GT(m.head, 0) << k.name;
    const double heads = m.total / m.head;
    EXPECT_GE(heads, k.least) << k.name << ": " << m.total << " tall, head " << m.head;
    EXPECT_LE(heads, k.most) << k.name << ": " << m.total << " tall, head " << m.head;
  }
}

// --- hands ---------------------------------------------------------------------

// The body's own hands curl into a hook with the thumb standing off; the
// shells over them fill the curl and the thumb's web. Nothing of a body's
// hand (what the hand's bones carry most) past where it melts into the
// wrist may stand out of its shell, or the hook and the spike show in the
// outline again.
TEST(CharacterHands, TheBodysHandsStayInsideTheirShells) {
  for (Character who : {Character::BOY, Character::GIRL}) {
    const RawCharacter& c = builtCharacter(who);
    const Figure f = makeFigure(c.skeleton);
    int checked = 0;
    double worst = -1e9;
    for (size_t v = 0; v < c.closed.positions.size(); ++v) {
      const V3& p = c.closed.positions[v];
      if (std::fabs(f.body.eval(p)) > 0.05) continue;  // on the cloth or a shell
      for (int side = 0; side < 2; ++side) {
        const int hand = side ? HAND_R : HAND_L, fore = side ? FORE_ARM_R : FORE_ARM_L;
        const V3 wrist = c.skeleton.bones[hand].joint;
        const V3 down = normalized(wrist - c.skeleton.bones[fore].joint);
        const std::vector<RawInfluence>& in = c.skin.vertices[v];
        const int most = std::max_element(in.begin(), in.end(), [](const auto& a, const auto& b) {
                           return a.weight < b.weight;
                         })->bone;
        if (most < hand || most > hand + 2 || dot(p - wrist, down) < 2.0) continue;
        ++checked;
        worst = std::max(worst, f.hands[side].eval(p));
      }
    }
    EXPECT_GT(checked, 20) << (who == Character::BOY ? "boy" : "girl");
    EXPECT_LE(worst, 0.05) << (who == Character::BOY ? "boy" : "girl") << ": a hand stands out of its shell";
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, ShippedCharacter, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

// --- limbs across their joints ------------------------------------------------

struct LimbJoint {
  const char* name;
  int upper, middle, lower;  // bones whose joints run down the limb; the joint is middle's
};

const LimbJoint LIMB_JOINTS[] = {
    {"left knee", THIGH_L, SHIN_L, FOOT_L},
    {"right knee", THIGH_R, SHIN_R, FOOT_R},
    {"left elbow", UPPER_ARM_L, FORE_ARM_L, HAND_L},
    {"right elbow", UPPER_ARM_R, FORE_ARM_R, HAND_R},
};

// Distance from an axis point to where the surface is crossed along dir.
double outlineRadius(const Shape& body, V3 from, V3 dir) {
  double inside = 0, outside = 0.05;
  while (body.eval(from + dir * outside) < 0 && outside < 15) inside = outside, outside += 0.05;
  for (int i = 0; i < 30; ++i) {
    const double mid = 0.5 * (inside + outside);
    (body.eval(from + dir * mid) < 0 ? inside : outside) = mid;
  }
  return 0.5 * (inside + outside);
}

// The character's shape on its skeleton, and each joint's limb directions.
class LimbOutline : public ::testing::TestWithParam<Shipped> {
 protected:
  struct Axes {
    V3 joint, above, below;  // above and below both point down the limb
  };
  const RawSkeleton s = makeSkeleton(GetParam().who);
  const Figure f = makeFigure(s);
  Axes axes(const LimbJoint& j) const {
    const V3 a = s.bones[j.upper].joint, b = s.bones[j.middle].joint, c = s.bones[j.lower].joint;
    return {b, normalized(b - a), normalized(c - b)};
  }
};

// A bead at a knee or an elbow (a ring that swells or pinches against the
// limb on either side) shows as a sharp bend in the outline's radius along
// the limb; a limb that only tapers bends it gently.
TEST_P(LimbOutline, RadiusChangesSmoothlyAcrossKneesAndElbows) {
  for (const LimbJoint& j : LIMB_JOINTS) {
    const auto [b, above, below] = axes(j);
    // Measured square to the limb: the bone above the joint, the one below,
    // and half and half at the joint itself.
    auto sample = [&](double t, V3 side) {
      const V3 axis = t < 0 ? above : (t > 0 ? below : normalized(above + below));
      const V3 at = t < 0 ? b + above * t : b + below * t;
      const V3 across = normalized(side - axis * dot(side, axis));
      return outlineRadius(f.body, at, across);
    };
    const V3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const V3& side : sides) {
      double worst = 0, worstAt = 0;
      for (double t = -7; t <= 7; t += 1) {
        const double bend = sample(t - 1, side) - 2 * sample(t, side) + sample(t + 1, side);
        if (std::fabs(bend) > std::fabs(worst)) worst = bend, worstAt = t;
      }
      EXPECT_LT(std::fabs(worst), 0.15) << j.name << ", outline towards (" << side.x << ", " << side.z << ") bends by "
                                        << worst << " at " << worstAt << " from the joint";
    }
  }
}

// The joint's skin weights spread over both sides, so that a bend folds the
// skin over a span instead of creasing it at one ring: a little way above the
// joint the bone below still has a share, and a little way below it the bone
// above. Read from the shape's own shares round the limb (the mesh keeps few
// vertices along a straight limb), with the band the generator uses.
TEST_P(LimbOutline, JointWeightsSpreadOverBothSides) {
  for (const LimbJoint& j : LIMB_JOINTS) {
    const auto [b, above, below] = axes(j);
    const struct {
      double t;
      int other;  // the bone across the joint
    } rings[] = {{-2.5, j.middle}, {2.5, j.upper}};
    for (const auto& r : rings) {
      const V3 axis = r.t < 0 ? above : below;
      const V3 at = b + axis * r.t;
      const V3 side = normalized(cross(axis, V3{0, 0, 1})), front = cross(side, axis);
      double least = 1;
      for (int k = 0; k < 8; ++k) {
        const double angle = k * M_PI / 4;
        const V3 dir = side * std::cos(angle) + front * std::sin(angle);
        const V3 p = at + dir * outlineRadius(f.body, at, dir);
        std::vector<double> perBone(BONE_COUNT, 0.0);
        shapeShares(f.body, p, 3.0, perBone);
        double sum = 0;
        for (double w : perBone) sum += w;
        least = std::min(least, perBone[r.other] / sum);
      }
      EXPECT_GE(least, 0.1) << j.name << ": " << std::fabs(r.t) << (r.t < 0 ? " above" : " below")
                            << " the joint, the bone across it has too little";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, LimbOutline, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

// The boy's outline says shirt over trousers, not a dress: a hem no lower
// at the sides than in front (a shirt's curved tails, not a skirt's level
// ring), and trouser legs that fall straight from the knee instead of
// tapering like a bare shin.
TEST(BoyClothes, ReadAsAShirtOverTrousers) {
  const RawSkeleton s = makeSkeleton(Character::BOY);
  const Figure f = makeFigure(s);
  const Bell& bell = f.cloth.bell;
  // The right leg's outline, outwards, a little below the knee and halfway
  // down the shin, clear of the trouser cuff.
  const V3 knee = s.bones[SHIN_R].joint, ankle = s.bones[FOOT_R].joint;
  const V3 down = normalized(ankle - knee);
  const double belowKnee = outlineRadius(f.body, knee + down * 4.0, {1, 0, 0});
  const double midShin = outlineRadius(f.body, lerp(knee, ankle, 0.5), {1, 0, 0});
  const struct {
    const char* what;
    double value, least;
  } cases[] = {
      {"side hem above the front hem", bellBottom(bell, 0) - bellBottom(bell, 1), 0.0},
      {"trouser leg halfway down the shin over below the knee", midShin / belowKnee, 0.95},
  };
  for (const auto& k : cases) {
    std::printf("boy: %s %.2f\n", k.what, k.value);
    EXPECT_GE(k.value, k.least) << k.what;
  }
}

// --- deformation in a hard pose ----------------------------------------------

// A stride with a knee bent 70 degrees, elbows at right angles, the torso
// twisted and the head turned: bind locals followed by turns about each
// bone's own axes.
std::vector<V3> posedPositions(const RawCharacter& c) {
  const RawSkeleton& s = c.skeleton;
  std::vector<QD> local(BONE_COUNT);
  for (int b = 0; b < BONE_COUNT; ++b) local[b] = s.bindLocal(b);
  const double deg = M_PI / 180;
  const struct {
    int bone;
    V3 axis;
    double degrees;
  } turns[] = {
      {THIGH_L, {0, 0, 1}, -55},     {SHIN_L, {0, 0, 1}, 70},     {FOOT_L, {0, 0, 1}, -10},
      {THIGH_R, {0, 0, 1}, 30},      {SHIN_R, {0, 0, 1}, 25},     {FOOT_R, {0, 0, 1}, 15},
      {UPPER_ARM_L, {0, 0, 1}, -35}, {FORE_ARM_L, {0, 0, 1}, 90}, {UPPER_ARM_R, {0, 0, 1}, 40},
      {FORE_ARM_R, {0, 0, 1}, 90},   {HAND_R, {0, 0, 1}, 15},     {SPINE, {0, 1, 0}, 10},
      {CHEST, {0, 1, 0}, 10},        {NECK, {0, 1, 0}, 10},       {HEAD, {0, 1, 0}, 20},
  };
  for (const auto& t : turns) local[t.bone] = local[t.bone] * axisAngle(t.axis, t.degrees * deg);
  std::vector<QD> world(BONE_COUNT);
  std::vector<V3> joint(BONE_COUNT);
  for (int b = 0; b < BONE_COUNT; ++b) {
    const int p = s.bones[b].parent;
    world[b] = p < 0 ? local[b] : world[p] * local[b];
    joint[b] = p < 0 ? s.bones[b].joint : joint[p] + rotate(world[p], s.localOffset(b));
  }
  std::vector<V3> out(c.positions.size());
  for (size_t v = 0; v < out.size(); ++v)
    for (const RawInfluence& in : c.skin.vertices[v]) {
      const RawBone& b = s.bones[in.bone];
      out[v] +=
          (joint[in.bone] + rotate(world[in.bone], rotate(conj(b.bindFrame), c.positions[v] - b.joint))) * in.weight;
    }
  return out;
}

class PosedCharacter : public ::testing::TestWithParam<Shipped> {};

// Skin that tears or pinches shows as body edges stretched far beyond, or
// crushed far below, their bind length; the cards bend freely and are left
// out.
TEST_P(PosedCharacter, NoBodyEdgeTearsOrCollapsesInAHardPose) {
  const RawCharacter& c = builtCharacter(GetParam().who);
  const std::vector<V3> posed = posedPositions(c);
  double worstStretch = 0, worstCrush = 1e9;
  Triangle stretched{}, crushed{};
  for (const Triangle& t : c.closed.triangles)
    for (int i = 0; i < 3; ++i) {
      const int a = t[i], b = t[(i + 1) % 3];
      const double bind = length(c.positions[a] - c.positions[b]);
      if (bind < 0.3) continue;  // too short to measure a ratio on
      const double r = length(posed[a] - posed[b]) / bind;
      if (r > worstStretch) worstStretch = r, stretched = {a, b, 0};
      if (r < worstCrush) worstCrush = r, crushed = {a, b, 0};
    }
  auto bones = [&](int v) {
    std::string out;
    for (const RawInfluence& in : c.skin.vertices[v]) out += " " + c.skeleton.bones[in.bone].name;
    return out;
  };
  EXPECT_LT(worstStretch, 3.5) << "edge " << stretched[0] << "-" << stretched[1] << " at bind height "
                               << c.positions[stretched[0]].y << ", on" << bones(stretched[0]) << " and"
                               << bones(stretched[1]);
  EXPECT_GT(worstCrush, 0.1) << "edge " << crushed[0] << "-" << crushed[1] << " at bind height "
                             << c.positions[crushed[0]].y;
}

INSTANTIATE_TEST_SUITE_P(Characters, PosedCharacter, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

// --- deformation in the real clips --------------------------------------------

struct NamedClip {
  const char* name;
  const MotionClip* clip;
};

std::vector<NamedClip> clipsOf(const CharacterClips& k) {
  std::vector<NamedClip> out;
  for (const ClipRoleField& f : CLIP_ROLE_FIELDS)
    if (k.*f.field) out.push_back({f.name, k.*f.field});
  return out;
}

class ClipDeformation : public ::testing::TestWithParam<Shipped> {};

// The same measure as the hard pose, over what the saver really shows:
// every fourth frame of every clip and each clip's last. Hair swings on its
// own chain over the skull and gets more room than the body and the cloth.
TEST_P(ClipDeformation, NoBodyEdgeTearsOrCollapsesInAnyClip) {
  const RawCharacter& c = builtCharacter(GetParam().who);
  ClipSkinner skinner(c);
  const CharacterClips& clips = GetParam().who == Character::BOY ? boyClips : girlClips;
  auto onHair = [&](int v) {
    for (const RawInfluence& in : c.skin.vertices[v])
      if (in.bone >= HAIR_BACK_1 && in.bone <= FRINGE) return true;
    return false;
  };
  struct EdgeSet {
    const char* what;
    double maxStretch, minCrush;
    std::vector<std::pair<int, int>> edges;
    std::vector<double> bindLength;
  };
  EdgeSet sets[] = {{"body and cloth", 5.0, 0.07, {}, {}}, {"hair", 6.5, 0.07, {}, {}}};
  for (const Triangle& t : c.closed.triangles)
    for (int i = 0; i < 3; ++i) {
      const int a = t[i], b = t[(i + 1) % 3];
      const double l = length(c.positions[a] - c.positions[b]);
      if (a > b || l < 0.3) continue;  // each edge once; too short to measure a ratio on
      EdgeSet& set = sets[onHair(a) || onHair(b) ? 1 : 0];
      set.edges.push_back({a, b});
      set.bindLength.push_back(l);
    }
  auto bones = [&](int v) {
    std::string out;
    for (const RawInfluence& in : c.skin.vertices[v]) out += " " + c.skeleton.bones[in.bone].name;
    return out;
  };
  for (const NamedClip& n : clipsOf(clips)) {
    std::vector<int> frames;
    for (int f = 0; f < n.clip->frameCount; f += 4) frames.push_back(f);
    if (frames.back() != n.clip->frameCount - 1) frames.push_back(n.clip->frameCount - 1);
    std::vector<std::vector<V3>> posed;
    for (int f : frames) posed.push_back(skinner.pose(*n.clip, f));
    for (const EdgeSet& set : sets) {
      double worstStretch = 0, worstCrush = 1e9;
      size_t stretchedAt = 0, crushedAt = 0;
      std::pair<int, int> stretched{}, crushed{};
      for (size_t k = 0; k < frames.size(); ++k)
        for (size_t e = 0; e < set.edges.size(); ++e) {
          const auto [a, b] = set.edges[e];
          const double r = length(posed[k][a] - posed[k][b]) / set.bindLength[e];
          if (r > worstStretch) worstStretch = r, stretched = set.edges[e], stretchedAt = k;
          if (r < worstCrush) worstCrush = r, crushed = set.edges[e], crushedAt = k;
        }
      EXPECT_LT(worstStretch, set.maxStretch)
          << n.name << " frame " << frames[stretchedAt] << ", " << set.what << ": edge " << stretched.first << "-"
          << stretched.second << " on" << bones(stretched.first) << " and" << bones(stretched.second);
      EXPECT_GT(worstCrush, set.minCrush)
          << n.name << " frame " << frames[crushedAt] << ", " << set.what << ": edge " << crushed.first << "-"
          << crushed.second << " on" << bones(crushed.first) << " and" << bones(crushed.second);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, ClipDeformation, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

// --- each validate() rejects a broken fixture --------------------------------

RawMesh tetrahedron() {
  RawMesh m;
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
      {"degenerate",
       [](RawMesh& m) {
         m.triangles[0] = {0, 0, 1};
       },
       "degenerate"},
      {"out of range", [](RawMesh& m) { m.triangles[0][1] = 9; }, "names vertex 9"},
      {"flipped",
       [](RawMesh& m) {
         m.triangles[0] = {0, 1, 2};
       },
       "orientation"},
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
  RawMesh m = largestComponent(polygonise(s, 0.8), nullptr);
  ValidationMessage why;
  ASSERT_TRUE(m.validate(&why)) << why.text;
  projectOntoShape(m, s);
  for (const V3& q : m.positions) EXPECT_NEAR(length(q - V3{1, 2, 3}), 5.0, 1e-3);
  // Outward winding: the signed volume is positive and near the sphere's.
  double volume = 0;
  for (const Triangle& t : m.triangles)
    volume += dot(m.positions[t[0]], cross(m.positions[t[1]], m.positions[t[2]])) / 6;
  EXPECT_NEAR(volume, 4.0 / 3 * M_PI * 125, 0.05 * 4.0 / 3 * M_PI * 125);
}

std::vector<RawInfluence> one(int bone) { return {{bone, 1.0}}; }

RawSkin everyBoneOnce() {
  RawSkin s;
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
  for (auto [a, b] :
       {std::pair{SHIN_L, THIGH_L}, {CHEST, UPPER_ARM_R}, {HAIR_BACK_2, FRINGE}, {CLOTH_FRONT_2, CLOTH_BACK_3}})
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
      {"short",
       [](RawStrips& s) {
         s.strips[2] = {{0, 3}, {0, 3}};
       },
       "at least 3"},
      {"degenerate",
       [](RawStrips& s) {
         s.strips[0] = {{0, 2, 2, 1, 3}, {0, 2, 2, 1, 3}};
       },
       "degenerate"},
      {"two sides", [](RawStrips& s) { s.strips[3].uvs[1] = 1; }, "both sides"},
      {"missing", [](RawStrips& s) { s.strips.erase(s.strips.begin() + 2); }, "drawn by no strip"},
      {"twice", [](RawStrips& s) { s.strips.push_back(s.strips[2]); }, "left to draw"},
      {"wrong pass",
       [](RawStrips& s) {
         s.strips[3].uvs = {0, 1, 2};
       },
       "not a body triangle"},
      {"winding",
       [](RawStrips& s) {
         s.strips[2] = {{3, 0, 2}, {3, 0, 2}};
       },
       "left to draw"},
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

// A grid of w x h quads in the plane, each split along one diagonal or,
// when crossed, alternating, wound counter-clockwise.
RawMesh grid(int w, int h, bool crossed) {
  RawMesh m;
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i <= w; ++i) m.positions.push_back({double(i), double(j), 0});
  auto at = [&](int i, int j) { return j * (w + 1) + i; };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (crossed && (i + j) % 2) {
        m.triangles.push_back({a, b, d});
        m.triangles.push_back({b, c, d});
      } else {
        m.triangles.push_back({a, b, c});
        m.triangles.push_back({a, c, d});
      }
    }
  return m;
}

TEST(BuildStrips, GiveBackExactlyTheTrianglesWithTheirWinding) {
  RawMesh isolated = grid(3, 1, false);
  isolated.positions.push_back({9, 9, 0});
  isolated.positions.push_back({10, 9, 0});
  isolated.positions.push_back({9, 10, 0});
  isolated.triangles.push_back({8, 9, 10});
  RawMesh sphere;
  {
    Shape s;
    s.groups.push_back({1.0});
    Primitive p;
    p.kind = Primitive::ELLIPSOID;
    p.centre = {0, 0, 0};
    p.radii = {4, 6, 3};
    p.bone = 0;
    s.primitives.push_back(p);
    s.prepare();
    sphere = largestComponent(polygonise(s, 0.9), nullptr);
  }
  struct Case {
    const char* what;
    RawMesh mesh;
    double maxIndicesPerTriangle;
  };
  const Case cases[] = {
      {"tetrahedron", tetrahedron(), 3.0},     {"one row of quads", grid(6, 1, false), 1.2},
      {"crossed grid", grid(8, 8, true), 2.0}, {"grid and a lone triangle", isolated, 2.0},
      {"closed ellipsoid", sphere, 1.6},
  };
  for (const Case& c : cases) {
    const std::vector<std::vector<int>> built = buildStrips(c.mesh.triangles);
    RawStrips strips;
    size_t indices = 0;
    for (const std::vector<int>& v : built) {
      strips.strips.push_back({v, v});
      indices += v.size();
    }
    std::vector<TexCoord> uvs(c.mesh.positions.size(), TexCoord{0.1f, 0.1f});
    ValidationMessage why;
    const int n = static_cast<int>(c.mesh.triangles.size());
    EXPECT_TRUE(strips.validate(c.mesh.triangles, n, static_cast<int>(c.mesh.positions.size()), uvs, 0.5f, &why))
        << c.what << ": " << why.text;
    EXPECT_LE(static_cast<double>(indices) / n, c.maxIndicesPerTriangle) << c.what;
  }
  EXPECT_TRUE(buildStrips({}).empty());
}

RawTexture whiteTexture() {
  RawTexture t;
  t.width = t.height = 16;
  t.rgba.assign(16 * 16 * 4, 255);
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
    EXPECT_TRUE(rejects(validateIndexedTexture(bytes.data(), bytes.size(), &why), why, c.reason))
        << c.what << ": " << why.text;
  }
  std::vector<unsigned char> sixteen = good;  // a palette of 16 colours
  sixteen[20] = 64;
  sixteen[21] = 0;
  EXPECT_TRUE(rejects(validateIndexedTexture(sixteen.data(), sixteen.size(), &why), why, "palette of 64 bytes"))
      << why.text;
  EXPECT_TRUE(rejects(validateIndexedTexture(good.data(), good.size() - 1, &why), why, "its headers say")) << why.text;
  std::vector<unsigned char> blackPalette = good;
  blackPalette[blackPalette.size() - 4] = 0;  // the colour of alpha 255 is no longer white
  EXPECT_TRUE(rejects(validateIndexedTexture(blackPalette.data(), blackPalette.size(), &why), why, "not white"))
      << why.text;
}

TEST(SkinTableValidate, NamesEachBrokenRule) {
  static const SkinInfluence list[] = {{0, {1, 2, 3, 1}, {0, 1, 0, 0}, 1.0f}, {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
  static const SkinInfluence empty[] = {{-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
  static const SkinInfluence badEnd[] = {{0, {1, 2, 3, 1}, {0, 1, 0, 0}, 1.0f}, {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, 0.0f}};
  static const SkinInfluence badNormal[] = {{0, {1, 2, 3, 1}, {0, 2, 0, 0}, 1.0f},
                                            {-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f}};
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

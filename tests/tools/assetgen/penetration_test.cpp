// Nothing shows through what should hide it, over every frame of every
// shipped clip: no leg or hip pokes out through the skirt or the jacket, no
// part of the body sinks into another, and no hair or hem card flies away
// from where it hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "built_characters.h"
#include "character_data.h"
#include "characters/character_model.h"
#include "characters/figures.h"
#include "motion/pose.h"
#include "motion_data.h"

namespace {

// A vertex may stand this far (data units, about centimetres: 4 mm) out of
// the cloth or into another part before it counts: the surfaces are cut
// into facets 0.55 to 0.7 apart whose chords fall up to a few tenths inside
// the round shapes they stand for, and the runtime skins in floats.
constexpr double PENETRATION_TOLERANCE = 0.4;

// A card vertex may swing this far (data units) from where it hangs at rest,
// measured in the frame of the bone its chain hangs from. The longest chains
// (the ponytail, the skirt's panels) are about 48 long: room for them to
// sway and for a raised knee to carry the skirt's hem out in front (some 36),
// none for a card flung out into a spike or a chain turned inside out.
constexpr double CARD_REACH = 40.0;

// Cases the shipped clips are known to have while their fix is on its way,
// each no deeper than it is today, so that anything new or worse fails. The
// list only ever shrinks.
enum OverlapKind {
  LEGS_MEET,     // one leg through the other as the feet cross in a turn
  HAIR_ON_ARM,   // the ponytail's edge over an arm, a shoulder or the back
  LEG_IN_SKIRT,  // a leg through the cloth's wall
  HAND_IN_SKIRT  // a hand inside the cloth's wall
};
struct KnownCase {
  Character who;
  const char* clip;
  OverlapKind kind;
  double upTo;  // data units
};
const std::vector<KnownCase> KNOWN_CASES = {
    // The ponytail is kept off the back and the shoulders by its middle;
    // its thin edges still pass into the arm that smooths it.
    {Character::GIRL, "idleA", HAIR_ON_ARM, 1.1},
};

// --- geometry -------------------------------------------------------------------

// The cloth's closed surface, posed, and where a path from a leg vertex to
// the hip first meets it. A leg leaves the cloth through the opening under
// the hem; a vertex whose way back to the hip first enters the cloth
// through its wall stands out through it, as deep as that way is long.
struct ClothSurface {
  struct Face {
    V3 a, e1, e2, normal;  // normal: outward, unit
    V3 centre;
    double radius;   // of a sphere round the face from centre
    double rise[3];  // at rest, each corner's height above the hem's edge
    bool wall;       // not the cap at the waist or under the hem
  };
  std::vector<Face> faces;

  void add(V3 a, V3 b, V3 c, const double rise[3], bool wall) {
    Face f;
    f.a = a;
    f.e1 = b - a;
    f.e2 = c - a;
    f.normal = normalized(cross(f.e1, f.e2));
    f.centre = (a + b + c) / 3.0;
    f.radius = std::max({length(a - f.centre), length(b - f.centre), length(c - f.centre)});
    for (int i = 0; i < 3; ++i) f.rise[i] = rise[i];
    f.wall = wall;
    faces.push_back(f);
  }

  // Where the segment from p to q first meets a face of the list: its share
  // of the way (0..1) and the face, or -1.
  static int firstHit(const std::vector<Face>& list, V3 p, V3 q, double* share, double* rise) {
    const V3 d = q - p;
    const double len = length(d);
    int best = -1;
    double at = 1;
    if (len < 1e-9) return -1;
    const V3 mid = (p + q) * 0.5;
    for (size_t i = 0; i < list.size(); ++i) {
      const Face& f = list[i];
      if (length(f.centre - mid) > f.radius + 0.5 * len) continue;
      const V3 h = cross(d, f.e2);
      const double det = dot(f.e1, h);
      if (std::fabs(det) < 1e-12) continue;
      const V3 s = p - f.a;
      const double u = dot(s, h) / det;
      if (u < 0 || u > 1) continue;
      const V3 w = cross(s, f.e1);
      const double v = dot(d, w) / det;
      if (v < 0 || u + v > 1) continue;
      const double t = dot(f.e2, w) / det;
      if (t >= 0 && t < at)
        at = t, best = static_cast<int>(i), *rise = f.rise[0] * (1 - u - v) + f.rise[1] * u + f.rise[2] * v;
    }
    *share = at;
    return best;
  }

  // How far p stands inside the wall, along the wall's normal, when the
  // way from p to q (outside the cloth) first meets the wall on its way out
  // of the cloth; 0 when it meets it on its way in, a cap, or nothing.
  static double insideWall(const std::vector<Face>& list, V3 p, V3 q) {
    double share = 1, rise = 0;
    const int hit = firstHit(list, p, q, &share, &rise);
    if (hit < 0 || !list[hit].wall) return 0;
    return std::max(0.0, share * dot(q - p, list[hit].normal));
  }

  // Faces near the segment a-b, within reach.
  std::vector<Face> near(V3 a, V3 b, double reach) const {
    std::vector<Face> out;
    const V3 ab = b - a;
    const double l2 = std::max(dot(ab, ab), 1e-12);
    for (const Face& f : faces) {
      const double t = std::clamp(dot(f.centre - a, ab) / l2, 0.0, 1.0);
      if (length(f.centre - (a + ab * t)) <= f.radius + reach) out.push_back(f);
    }
    return out;
  }

  // Depth of p through the wall along the path p, path[0], path[1], ...
  // (ending inside the cloth), 0 when the path first meets the cloth on
  // its way out of it, through the hem's cap, or not at all. A leg that
  // leaves slantwise just above the hem's edge is as good as under it: the
  // depth is no more than how far above the edge it breaks through.
  static double throughWall(const std::vector<const std::vector<Face>*>& lists, V3 p, const std::vector<V3>& path) {
    double walked = 0;
    V3 from = p;
    for (size_t k = 0; k < path.size(); ++k) {
      double share = 1, rise = 0;
      const int hit = firstHit(*lists[k], from, path[k], &share, &rise);
      const V3 d = path[k] - from;
      if (hit >= 0) {
        const Face& f = (*lists[k])[hit];
        const bool entering = dot(d, f.normal) < 0;
        return entering && f.wall ? std::min(walked + share * length(d), rise) : 0;
      }
      walked += length(d);
      from = path[k];
    }
    return 0;
  }
};

// Bounding sphere of a primitive, data units.
void primitiveSphere(const Primitive& p, V3* centre, double* radius) {
  if (p.kind == Primitive::CONE) {
    *centre = lerp(p.a, p.b, 0.5);
    *radius = 0.5 * length(p.b - p.a) + std::max(p.ra, p.rb);
  } else {
    *centre = p.centre;
    *radius = std::max({p.radii.x, p.radii.y, p.radii.z});
  }
}

// --- which parts may meet -----------------------------------------------------------

// The arm or leg a bone belongs to (its clavicle or thigh), -1 for the
// trunk, the head, the hair and the cloth.
int limbOf(const RawSkeleton& s, int bone) {
  for (int b = bone; b >= 0; b = s.bones[b].parent)
    if (b == CLAVICLE_L || b == CLAVICLE_R || b == THIGH_L || b == THIGH_R) return b;
  return -1;
}

int treeDistance(const RawSkeleton& s, int a, int b) {
  std::vector<int> up(BONE_COUNT, -1);
  for (int x = a, d = 0; x >= 0; x = s.bones[x].parent, ++d) up[x] = d;
  for (int x = b, d = 0; x >= 0; x = s.bones[x].parent, ++d)
    if (up[x] >= 0) return up[x] + d;
  return 1 << 20;  // in different trees: the body and the cloth
}

// Skin round a joint folds into its neighbours by design (the back of a bent
// knee, an armpit, the hair on the head): bones up to two steps apart in the
// tree may overlap, except across two limbs, which never may.
bool mayOverlap(const RawSkeleton& s, int a, int b) {
  const int la = limbOf(s, a), lb = limbOf(s, b);
  if (la >= 0 && lb >= 0 && la != lb) return false;
  return treeDistance(s, a, b) <= 2;
}

// --- the measures on small fixtures ---------------------------------------------

// An eight-sided skirt round the y axis, from its hem at y = 0 to its top at
// y = 20, radius 10, wound outwards; its corners rise above the hem's edge
// at y = 2.
ClothSurface octagonSkirt() {
  ClothSurface c;
  const double rise[2] = {-2, 18};
  auto at = [](int k, double y) {
    const double a = (k + 0.5) * M_PI / 4;
    return V3{10 * std::cos(a), y, 10 * std::sin(a)};
  };
  auto face = [&](V3 a, V3 b, V3 e, const double r[3], bool wall) {
    // Wound so that the normal points away from the axis (or up and down).
    const V3 n = cross(b - a, e - a), mid = (a + b + e) / 3.0;
    const V3 away = wall ? V3{mid.x, 0, mid.z} : V3{0, mid.y - 10, 0};
    double corner[3] = {r[0], r[1], r[2]};
    if (dot(n, away) < 0) std::swap(b, e), std::swap(corner[1], corner[2]);
    c.add(a, b, e, corner, wall);
  };
  for (int k = 0; k < 8; ++k) {
    const V3 a0 = at(k, 0), b0 = at(k + 1, 0), a1 = at(k, 20), b1 = at(k + 1, 20);
    const double low[3] = {rise[0], rise[0], rise[1]}, high[3] = {rise[1], rise[1], rise[0]};
    face(a0, b0, a1, low, true);
    face(a1, b1, b0, high, true);
    const double none[3] = {0, 0, 0};
    face(V3{0, 0, 0}, a0, b0, none, false);
    face(V3{0, 20, 0}, a1, b1, none, false);
  }
  return c;
}

TEST(ClothSurfaceMeasure, TellsALegThroughTheWallFromOneUnderTheHem) {
  const ClothSurface skirt = octagonSkirt();
  const double flat = 10 * std::cos(M_PI / 8);  // the wall's distance from the axis across a side
  const V3 hip{0, 15, 0};
  const struct {
    const char* what;
    V3 vertex;
    std::vector<V3> path;  // to the hip
    double depth;
  } cases[] = {
      {"inside the cloth", {3, 10, 0}, {{0, 10, 0}, hip}, 0},
      {"through the wall", {12, 10, 0}, {{5, 10, 0}, hip}, 12 - flat},
      {"under the hem", {4, -5, 0}, {{4, 5, 0}, hip}, 0},
      {"kicked out in front under the hem", {20, -3, 0}, {{5, -2, 0}, hip}, 0},
      // Out slantwise just above the hem's edge: as deep as the way out is
      // high above the edge, not as long.
      {"slantwise over the hem", {12, 1, 0}, {hip}, 1 + 14 * (12 - flat) / 12 - 2},
      // No deeper than the wall is high above the hem's edge where it is
      // broken through.
      {"far out through the wall", {30, 10, 0}, {{20, 10, 0}, {0, 10, 0}, hip}, 10 - 2},
  };
  for (const auto& k : cases) {
    std::vector<const std::vector<ClothSurface::Face>*> lists(k.path.size(), &skirt.faces);
    EXPECT_NEAR(ClothSurface::throughWall(lists, k.vertex, k.path), k.depth, 1e-6) << k.what;
  }
}

TEST(ClothSurfaceMeasure, TellsAHandInsideTheWallFromOneBesideIt) {
  const ClothSurface skirt = octagonSkirt();
  const double flat = 10 * std::cos(M_PI / 8);
  const struct {
    const char* what;
    V3 hand, elbow;
    double depth;
  } cases[] = {
      {"beside the wall", {flat + 2, 10, 0}, {flat + 6, 10, 0}, 0},
      {"just inside the wall", {flat - 1, 10, 0}, {flat + 6, 10, 0}, 1},
      {"under the hem", {flat - 1, -3, 0}, {flat + 6, -3, 0}, 0},
      // Its way to the elbow leaves through the top's cap, not the wall.
      {"deep inside, under the top", {0, 18, 0}, {flat + 6, 30, 0}, 0},
  };
  for (const auto& k : cases)
    EXPECT_NEAR(ClothSurface::insideWall(skirt.faces, k.hand, k.elbow), k.depth, 1e-6) << k.what;
}

TEST(BodyPartsThatMayOverlap, NeighboursAtAJointButNeverTwoLimbs) {
  const RawSkeleton s = makeSkeleton(Character::GIRL);
  const struct {
    int a, b;
    bool may;
  } cases[] = {
      {THIGH_L, SHIN_L, true},      // the back of a bent knee
      {UPPER_ARM_R, CHEST, true},   // the armpit
      {THIGH_R, SPINE, true},       // the crease of a raised thigh
      {HAIR_BACK_2, HEAD, true},    // hair on the skull
      {THIGH_L, THIGH_R, false},    // two limbs, however close at the hips
      {SHIN_L, SHIN_R, false},      // crossed legs
      {FORE_ARM_L, HEAD, false},    // an arm behind the head
      {HAND_R, THIGH_R, false},     // a hand on the thigh
      {HAIR_BACK_3, CHEST, false},  // the ponytail on the back
      {FORE_ARM_R, SPINE, false},   // a forearm across the belly
      {HAIR_LEFT_2, UPPER_ARM_L, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(mayOverlap(s, k.a, k.b), k.may) << s.bones[k.a].name << " and " << s.bones[k.b].name;
    EXPECT_EQ(mayOverlap(s, k.b, k.a), k.may) << s.bones[k.b].name << " and " << s.bones[k.a].name;
  }
}

// --- the characters in their clips ----------------------------------------------------

struct Worst {
  double depth = 0;
  std::string where;
  void offer(double d, const std::string& at) {
    if (d > depth) depth = d, where = at;
  }
};

struct Shipped {
  const char* name;
  Character who;
  const CharacterClips* clips;
};

const Shipped SHIPPED[] = {{"boy", Character::BOY, &boyClips}, {"girl", Character::GIRL, &girlClips}};

void PrintTo(const Shipped& s, std::ostream* os) { *os << s.name; }

// What one character does over all its clips: the worst of each measure,
// per clip and over all, and where it happened.
struct Findings {
  struct PerClip {
    std::string clip;
    Worst throughCloth, cardReach, handInCloth;
    // Each pair of bones whose skin and part overlap beyond the tolerance,
    // the vertex's bone first, with its worst.
    struct Overlap {
      int vertexBone, partBone;
      Worst worst;
    };
    std::vector<Overlap> overlaps;
  };
  std::vector<PerClip> clips;
  double restCover = 0;  // the cloth measure in the bind pose, as a check of the measure itself
};

bool isClothBone(int b) { return b >= CLOTH_ROOT; }
bool isHairBone(int b) { return b >= HAIR_BACK_1 && b <= FRINGE; }

int dominantBone(const std::vector<RawInfluence>& in) {
  int best = in[0].bone;
  double w = in[0].weight;
  for (const RawInfluence& r : in)
    if (r.weight > w) w = r.weight, best = r.bone;
  return best;
}

Findings examine(Character who, const CharacterClips& clips) {
  const RawCharacter& c = builtCharacter(who);
  const RawSkeleton& s = c.skeleton;
  const Figure figure = makeFigure(s);
  ClipSkinner skinner(c);
  const int closedCount = static_cast<int>(c.closed.positions.size());
  const int count = static_cast<int>(c.positions.size());

  // Each influence's offset in its bone's bind frame, engine units, as the
  // skin table holds it.
  std::vector<std::vector<V3>> offsets(count);
  for (int v = 0; v < count; ++v)
    for (const RawInfluence& in : c.skin.vertices[v]) {
      const RawBone& b = s.bones[in.bone];
      offsets[v].push_back(rotate(conj(b.bindFrame), c.positions[v] - b.joint) * 0.01);
    }
  // From a bone's bind frame (engine units) back to bind-pose data space and
  // on to it.
  auto toBind = [&](int bone, V3 local) {
    return s.bones[bone].joint + rotate(s.bones[bone].bindFrame, local * 100.0);
  };
  auto fromBind = [&](int bone, V3 p) { return rotate(conj(s.bones[bone].bindFrame), p - s.bones[bone].joint) * 0.01; };

  // Leg vertices: every influence on a leg. The trunk meets the cloth's top
  // by design and is left out.
  std::vector<bool> onCloth(count, false), onLeg(count, false);
  for (int v = 0; v < closedCount; ++v) {
    bool cloth = true, leg = true;
    for (const RawInfluence& in : c.skin.vertices[v]) {
      cloth = cloth && isClothBone(in.bone);
      const int limb = limbOf(s, in.bone);
      leg = leg && (limb == THIGH_L || limb == THIGH_R);
    }
    onCloth[v] = cloth;
    onLeg[v] = leg;
  }

  // The cloth's faces, wound outwards, each marked wall or cap: the caps at
  // the waist and under the hem with the rounded edges into them, from the
  // generator's own bell.
  const Bell& bell = figure.cloth.bell;
  const double rim = bell.edgeK + 0.5;
  auto riseAboveHem = [&](V3 p) {
    const double zMid = 0.5 * (bell.topZ + bell.hemZ);
    return p.y - (bellBottom(bell, std::cos(std::atan2(p.x, p.z - zMid))) + rim);
  };
  std::vector<double> clothRise(count, 0);
  for (int v = 0; v < closedCount; ++v) clothRise[v] = riseAboveHem(c.positions[v]);
  std::vector<Triangle> clothFaces;
  std::vector<bool> clothWall;
  double volume = 0;
  for (const Triangle& tri : c.closed.triangles) {
    if (!onCloth[tri[0]] || !onCloth[tri[1]] || !onCloth[tri[2]]) continue;
    const V3 a = c.positions[tri[0]], b = c.positions[tri[1]], e = c.positions[tri[2]];
    volume += dot(a, cross(b, e));
    clothFaces.push_back(tri);
    const V3 mid = (a + b + e) / 3.0;
    clothWall.push_back(mid.y < bell.top - rim && riseAboveHem(mid) > 0);
  }
  if (volume < 0)
    for (Triangle& t : clothFaces) std::swap(t[1], t[2]);

  // Each leg vertex goes back to the hip along its bone's axis and up the
  // leg's joints.
  const int legBones[] = {THIGH_L, SHIN_L, FOOT_L, TOE_L, THIGH_R, SHIN_R, FOOT_R, TOE_R};
  auto axisEnd = [](int b) { return b == TOE_L || b == TOE_R ? b : b + 1; };
  // The cloth's closed surface over the vertices at `at`.
  auto posedCloth = [&](const std::vector<V3>& at) {
    ClothSurface cloth;
    for (size_t i = 0; i < clothFaces.size(); ++i) {
      const Triangle& t = clothFaces[i];
      const double rise[3] = {clothRise[t[0]], clothRise[t[1]], clothRise[t[2]]};
      cloth.add(at[t[0]], at[t[1]], at[t[2]], rise, clothWall[i]);
    }
    return cloth;
  };
  auto clothDepth = [&](const ClothSurface& cloth, const std::vector<V3>& at, const std::array<V3, BONE_COUNT>& joint,
                        int* worstVertex) {
    // Faces near each leg bone's axis, for the way from a vertex to it and
    // along it, and near each joint-to-joint step up the leg.
    std::array<std::vector<ClothSurface::Face>, BONE_COUNT> nearAxis, nearStep;
    for (int b : legBones) {
      nearAxis[b] = cloth.near(joint[b], joint[axisEnd(b)], 12.0);
      if (b != THIGH_L && b != THIGH_R) nearStep[b] = cloth.near(joint[b], joint[s.bones[b].parent], 0.0);
    }
    double worst = 0;
    std::vector<V3> path;
    std::vector<const std::vector<ClothSurface::Face>*> lists;
    for (int v = 0; v < closedCount; ++v) {
      if (!onLeg[v]) continue;
      int b = dominantBone(c.skin.vertices[v]);
      const V3 a = joint[b], e = joint[axisEnd(b)];
      const double l2 = dot(e - a, e - a);
      const double t = l2 > 1e-12 ? std::clamp(dot(at[v] - a, e - a) / l2, 0.0, 1.0) : 0.0;
      path = {a + (e - a) * t, a};
      lists = {&nearAxis[b], &nearAxis[b]};
      for (; b != THIGH_L && b != THIGH_R; b = s.bones[b].parent) {
        path.push_back(joint[s.bones[b].parent]);
        lists.push_back(&nearStep[b]);
      }
      const double d = ClothSurface::throughWall(lists, at[v], path);
      if (d > worst) worst = d, *worstVertex = v;
    }
    return worst;
  };

  // A hand hanging by the skirt: each of its vertices goes back to the
  // elbow; one whose way there first meets the cloth's wall on its way out
  // of the cloth is inside it, as deep as the wall is far along its normal.
  std::vector<int> handElbow(count, -1);
  for (int v = 0; v < closedCount; ++v) {
    const int b = dominantBone(c.skin.vertices[v]);
    if (b >= HAND_L && b <= THUMB_L) handElbow[v] = FORE_ARM_L;
    if (b >= HAND_R && b <= THUMB_R) handElbow[v] = FORE_ARM_R;
  }
  auto handDepth = [&](const ClothSurface& cloth, const std::vector<V3>& at, const std::array<V3, BONE_COUNT>& joint,
                       int* worstVertex) {
    std::array<std::vector<ClothSurface::Face>, 2> nearArm;
    for (int side = 0; side < 2; ++side) {
      const int hand = side ? HAND_R : HAND_L, elbow = side ? FORE_ARM_R : FORE_ARM_L;
      nearArm[side] = cloth.near(joint[hand], joint[elbow], 12.0);
    }
    double worst = 0;
    for (int v = 0; v < closedCount; ++v) {
      if (handElbow[v] < 0) continue;
      const double depth = ClothSurface::insideWall(nearArm[handElbow[v] == FORE_ARM_R], at[v], joint[handElbow[v]]);
      if (depth > worst) worst = depth, *worstVertex = v;
    }
    return worst;
  };

  // The body's parts and, per vertex, which of them it may overlap.
  const std::vector<Primitive>& parts = figure.body.primitives;
  std::vector<V3> partCentre(parts.size());
  std::vector<double> partRadius(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) primitiveSphere(parts[i], &partCentre[i], &partRadius[i]);
  std::vector<std::vector<int>> checkedParts(closedCount);
  for (int v = 0; v < closedCount; ++v) {
    if (onCloth[v]) continue;
    for (size_t i = 0; i < parts.size(); ++i) {
      bool may = false;
      for (const RawInfluence& in : c.skin.vertices[v])
        for (int b : {parts[i].bone, parts[i].startBone, parts[i].endBone})
          if (b >= 0 && mayOverlap(s, in.bone, b)) may = true;
      if (!may) checkedParts[v].push_back(static_cast<int>(i));
    }
  }

  // Cards hang from the head (hair) or the cloth root (hem).
  std::vector<int> cardAnchor(count, -1);
  std::vector<V3> cardRest(count);
  for (int v = closedCount; v < count; ++v) {
    const int b = dominantBone(c.skin.vertices[v]);
    cardAnchor[v] = isHairBone(b) ? HEAD : isClothBone(b) ? CLOTH_ROOT : b;
    cardRest[v] = fromBind(cardAnchor[v], c.positions[v]);
  }

  Findings out;
  {
    std::array<V3, BONE_COUNT> joint;
    for (int b = 0; b < BONE_COUNT; ++b) joint[b] = s.bones[b].joint;
    int v = -1;
    out.restCover = clothDepth(posedCloth(c.positions), c.positions, joint, &v);
  }

  const std::vector<Mat4>& matrices = skinner.matrices;
  std::vector<Rigid> bone(BONE_COUNT);
  std::vector<V3> posed(count), data(count);
  std::array<V3, BONE_COUNT> joint;
  char at[160];
  for (const ClipRoleField& role : CLIP_ROLE_FIELDS) {
    const MotionClip* clip = clips.*role.field;
    if (!clip) continue;
    Findings::PerClip found;
    found.clip = role.name;
    for (int f = 0; f < clip->frameCount; ++f) {
      skinner.evaluate(*clip, f);
      for (int b = 0; b < BONE_COUNT; ++b) {
        bone[b] = rigidOf(matrices[b]);
      }
      for (int v = 0; v < count; ++v) {
        V3 p;
        for (size_t i = 0; i < offsets[v].size(); ++i)
          p += bone[c.skin.vertices[v][i].bone].apply(offsets[v][i]) * c.skin.vertices[v][i].weight;
        posed[v] = p;
      }
      // A posed point carried back through a bone into its bind-pose data
      // space.
      auto into = [&](int b, V3 p) { return toBind(b, bone[b].undo(p)); };

      for (int v = 0; v < count; ++v) data[v] = posed[v] * 100.0;
      for (int b = 0; b < BONE_COUNT; ++b) joint[b] = bone[b].t * 100.0;
      int v = -1;
      const ClothSurface cloth = posedCloth(data);
      const double d = clothDepth(cloth, data, joint, &v);
      if (d > found.throughCloth.depth) {
        std::snprintf(at, sizeof at, "frame %d, vertex %d on %s", f, v,
                      s.bones[dominantBone(c.skin.vertices[v])].name.c_str());
        found.throughCloth.offer(d, at);
      }
      const double h = handDepth(cloth, data, joint, &v);
      if (h > found.handInCloth.depth) {
        std::snprintf(at, sizeof at, "frame %d, vertex %d on %s", f, v,
                      s.bones[dominantBone(c.skin.vertices[v])].name.c_str());
        found.handInCloth.offer(h, at);
      }

      std::vector<V3> centre(parts.size());
      for (size_t i = 0; i < parts.size(); ++i)
        centre[i] = bone[parts[i].bone].apply(fromBind(parts[i].bone, partCentre[i]));
      for (int v = 0; v < closedCount; ++v)
        for (int i : checkedParts[v]) {
          const Primitive& part = parts[i];
          if (length(posed[v] - centre[i]) * 100.0 > partRadius[i]) continue;
          const double d = -primitiveDistance(part, into(part.bone, posed[v]));
          if (d <= PENETRATION_TOLERANCE) continue;
          const int vb = dominantBone(c.skin.vertices[v]);
          auto o = std::find_if(found.overlaps.begin(), found.overlaps.end(),
                                [&](const auto& x) { return x.vertexBone == vb && x.partBone == part.bone; });
          if (o == found.overlaps.end()) o = found.overlaps.insert(o, {vb, part.bone, {}});
          if (d > o->worst.depth) {
            std::snprintf(at, sizeof at, "frame %d, vertex %d on %s in the part on %s", f, v, s.bones[vb].name.c_str(),
                          s.bones[part.bone].name.c_str());
            o->worst.offer(d, at);
          }
        }

      for (int v = closedCount; v < count; ++v) {
        const int a = cardAnchor[v];
        const double d = length(bone[a].undo(posed[v]) - cardRest[v]) * 100.0;
        if (d > found.cardReach.depth) {
          std::snprintf(at, sizeof at, "frame %d, card vertex %d on %s", f, v,
                        s.bones[dominantBone(c.skin.vertices[v])].name.c_str());
          found.cardReach.offer(d, at);
        }
      }
    }
    out.clips.push_back(found);
  }
  return out;
}

// Swept once per character: the sweep takes a few seconds, so a test of one
// character sweeps only that one.
const Findings& findings(Character who) {
  if (who == Character::BOY) {
    static const Findings boy = examine(Character::BOY, boyClips);
    return boy;
  }
  static const Findings girl = examine(Character::GIRL, girlClips);
  return girl;
}

// A known case covers its two bones either way round.
// How deep a case of this kind in this clip may go: the tolerance, or what
// the list allows.
double allowed(Character who, const std::string& clip, OverlapKind kind) {
  for (const KnownCase& k : KNOWN_CASES)
    if (k.who == who && clip == k.clip && k.kind == kind) return k.upTo;
  return PENETRATION_TOLERANCE;
}

// What a body-in-body overlap is, from its two bones; -1 when it is none of
// the known kinds.
int overlapKind(const RawSkeleton& s, int a, int b) {
  const auto leg = [&](int x) {
    const int l = limbOf(s, x);
    return l == THIGH_L || l == THIGH_R;
  };
  if (leg(a) && leg(b)) return LEGS_MEET;
  if (isHairBone(a) != isHairBone(b)) return HAIR_ON_ARM;
  return -1;
}

// The worst over all clips, printed so that a passing run still shows how
// close it came.
void printWorst(const char* who, const char* what, const std::vector<Findings::PerClip>& clips,
                const Worst Findings::PerClip::*measure) {
  const Findings::PerClip* worst = nullptr;
  for (const Findings::PerClip& c : clips)
    if (!worst || (c.*measure).depth > (worst->*measure).depth) worst = &c;
  if (worst)
    std::printf("%s: %s %.2f (%s, %s)\n", who, what, (worst->*measure).depth, worst->clip.c_str(),
                (worst->*measure).where.c_str());
}

class ClipsOnTheBody : public ::testing::TestWithParam<Shipped> {};

TEST_P(ClipsOnTheBody, NoLegShowsThroughTheCloth) {
  const Findings& k = findings(GetParam().who);
  // At rest the cloth hangs clear of the legs, or the measure is wrong.
  EXPECT_LE(k.restCover, PENETRATION_TOLERANCE);
  printWorst(GetParam().name, "deepest leg through the cloth", k.clips, &Findings::PerClip::throughCloth);
  for (const Findings::PerClip& c : k.clips)
    EXPECT_LE(c.throughCloth.depth, allowed(GetParam().who, c.clip, LEG_IN_SKIRT))
        << c.clip << ", " << c.throughCloth.where;
}

TEST_P(ClipsOnTheBody, HandsStayOutOfTheCloth) {
  const Findings& k = findings(GetParam().who);
  printWorst(GetParam().name, "deepest hand in the cloth", k.clips, &Findings::PerClip::handInCloth);
  for (const Findings::PerClip& c : k.clips)
    EXPECT_LE(c.handInCloth.depth, allowed(GetParam().who, c.clip, HAND_IN_SKIRT))
        << c.clip << ", " << c.handInCloth.where;
}

TEST_P(ClipsOnTheBody, NoPartOfTheBodySinksIntoAnother) {
  const Findings& k = findings(GetParam().who);
  const RawSkeleton s = makeSkeleton(GetParam().who);
  for (const Findings::PerClip& c : k.clips)
    for (const auto& o : c.overlaps) {
      const int kind = overlapKind(s, o.vertexBone, o.partBone);
      const double most = kind < 0 ? PENETRATION_TOLERANCE : allowed(GetParam().who, c.clip, OverlapKind(kind));
      if (most > PENETRATION_TOLERANCE && o.worst.depth <= most)
        std::printf("%s: known, %s, %s: %.2f deep\n", GetParam().name, c.clip.c_str(), o.worst.where.c_str(),
                    o.worst.depth);
      EXPECT_LE(o.worst.depth, most) << c.clip << ", " << o.worst.where;
    }
}

TEST_P(ClipsOnTheBody, CardsStayNearWhereTheyHang) {
  const Findings& k = findings(GetParam().who);
  printWorst(GetParam().name, "farthest card vertex from its rest", k.clips, &Findings::PerClip::cardReach);
  for (const Findings::PerClip& c : k.clips)
    EXPECT_LE(c.cardReach.depth, CARD_REACH) << c.clip << ", " << c.cardReach.where;
}

INSTANTIATE_TEST_SUITE_P(Characters, ClipsOnTheBody, ::testing::ValuesIn(SHIPPED),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

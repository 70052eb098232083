// Building a character: polygonise and simplify its shapes, grow the alpha
// cards, skin everything, cut strips, paint the texture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "characters/character_model.h"
#include "characters/figures.h"
#include "characters/random_source.h"

namespace {

// Texture slots on the card half, one band of rows each.
enum Slot { SLOT_TUFT = 0, SLOT_STRAND = 1, SLOT_HEM = 2, SLOT_COUNT = 3 };

// One alpha card: a ribbon of (root, tip) pairs; root edge at the card
// columns' start, tip edge at their end; along the ribbon runs the slot's
// length from t0 to t1.
struct Card {
  std::vector<V3> root, tip, side;  // side: the card's unit normal per row
  int slot = SLOT_TUFT;
  double t0 = 0, t1 = 1;
  bool onCloth = false;
  std::vector<int> tags;  // primitives it takes its skinning from
};

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// --- texture -------------------------------------------------------------

struct Spike {
  double centre, halfWidth, length;
};

// Coverage of one card shape at (s, t): s from the root (0) to the tip (1),
// t along the card within the slot (0 to 1).
double slotAlpha(int slot, double s, double t, const std::vector<Spike>& spikes) {
  if (s > 1) return 0;
  // The edges fall off over a few hundredths of the card's depth, about a
  // pixel near the camera, as sharp as the body's own outline: a wide
  // falloff, and ripples finer than the texture's rows, read as fur.
  if (slot == SLOT_HEM) {
    const double edge = 0.74 + 0.08 * std::sin(2 * M_PI * 3 * t) + 0.04 * std::sin(2 * M_PI * 2 * t + 1.3);
    return 1 - smoothstep(edge - 0.05, edge, s);
  }
  // Solid at the root, where the card stands inside the body's outline.
  if (s < (slot == SLOT_TUFT ? 0.25 : 0.4)) return 1;
  double a = 0;
  for (const Spike& k : spikes) {
    if (s >= k.length) continue;
    const double hw = k.halfWidth * std::pow(1 - s / k.length, slot == SLOT_TUFT ? 0.8 : 0.55);
    if (std::fabs(t - k.centre) < hw) a = 1;
  }
  return a;
}

RawTexture paintTexture(int size) {
  RawTexture tex;
  tex.width = tex.height = size;
  tex.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  Rng rng(0x74657874u + static_cast<uint64_t>(size));
  std::vector<Spike> spikes[SLOT_COUNT];
  for (int k = 0; k < 5; ++k)
    spikes[SLOT_TUFT].push_back({(k + rng.range(0.3, 0.7)) / 5, 0.62 / 5, rng.range(0.75, 1.0)});
  // Locks rather than a comb of thin strands: a few broad points, close
  // enough that the gaps between them stay narrow.
  for (int k = 0; k < 6; ++k)
    spikes[SLOT_STRAND].push_back({(k + rng.range(0.35, 0.65)) / 6, 0.95 / 6, rng.range(0.7, 1.0)});
  const int first = tex.firstCardColumn();
  const double u0 = (first + 0.5) / size, u1 = 1.0 - 1.0 / size;
  for (int y = 0; y < size; ++y)
    for (int x = first; x < size; ++x) {
      // Four by four samples per texel for soft edges.
      double sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double u = (x + (sx + 0.5) / 4) / size, v = (y + (sy + 0.5) / 4) / size;
          const int slot = std::min(SLOT_COUNT - 1, static_cast<int>(v * static_cast<int>(SLOT_COUNT)));
          const double v0 = static_cast<double>(slot) / static_cast<int>(SLOT_COUNT),
                       v1 = static_cast<double>(slot + 1) / static_cast<int>(SLOT_COUNT);
          const double margin = 1.5 / size;
          // The hem's pattern runs on into its band's margins: its cards
          // meet end to end round the hem, and a clear margin showed as a
          // pale seam where they meet.
          const bool inMargin = slot != SLOT_HEM && (v < v0 + margin || v > v1 - margin);
          if (inMargin || u < u0) {
            sum += u < u0 ? 1 : 0;
            continue;
          }
          const double s = (u - u0) / (u1 - u0), t = (v - v0 - margin) / (v1 - v0 - 2 * margin);
          sum += slotAlpha(slot, s, t, spikes[slot]);
        }
      tex.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<unsigned char>(std::lround(255 * sum / 16));
    }
  return tex;
}

TexCoord cardUv(const RawTexture& tex, int slot, bool tip, double t) {
  const double u0 = (tex.firstCardColumn() + 0.5) / tex.width, u1 = 1.0 - 1.0 / tex.width;
  const double margin = 1.5 / tex.height;
  const double v0 = static_cast<double>(slot) / static_cast<int>(SLOT_COUNT) + margin,
               v1 = static_cast<double>(slot + 1) / static_cast<int>(SLOT_COUNT) - margin;
  return {static_cast<float>(tip ? u1 : u0), static_cast<float>(v0 + (v1 - v0) * t)};
}

// --- cards -----------------------------------------------------------------

int nearestTag(const Shape& body, V3 p) {
  double best = 1e9;
  int tag = TAG_BODY;
  for (const Primitive& q : body.primitives) {
    const double d = primitiveDistance(q, p);
    if (d < best) best = d, tag = q.tag;
  }
  return tag;
}

// A fin standing on the surface, following flow over it.
Card fin(const Shape& body, V3 start, V3 flow, double len, double height, double inset, int rows, int slot, Rng& rng,
         std::vector<int> tags) {
  Card c;
  c.slot = slot;
  c.tags = std::move(tags);
  // Most of the slot's length on each card: fewer texels along a card blur
  // the sides of its points over several pixels near the camera.
  const double span = rng.range(0.75, 1.0);
  c.t0 = rng.range(0, 1 - span);
  c.t1 = c.t0 + span;
  V3 p = body.project(start);
  for (int i = 0; i < rows; ++i) {
    const V3 n = normalized(body.gradient(p));
    V3 t = flow - n * dot(flow, n);
    if (length(t) < 1e-6) t = cross(n, {1, 0, 0});
    t = normalized(t);
    const double lift = height * (0.75 + 0.25 * std::sin(M_PI * i / (rows - 1)));
    c.root.push_back(p - n * inset);
    c.tip.push_back(p + n * lift);
    c.side.push_back(normalized(cross(t, n)));
    p = body.project(p + t * (len / (rows - 1)));
  }
  return c;
}

// A card hanging from a row of surface points.
Card hanging(const std::vector<V3>& at, V3 up, V3 down, int slot, std::vector<int> tags) {
  Card c;
  c.slot = slot;
  c.tags = std::move(tags);
  for (size_t i = 0; i < at.size(); ++i) {
    c.root.push_back(at[i] + up);
    c.tip.push_back(at[i] + down);
    const V3 along = i + 1 < at.size() ? at[i + 1] - at[i] : at[i] - at[i - 1];
    c.side.push_back(normalized(cross(along, down - up)));
  }
  return c;
}

// A band round the hem of the cloth, in four cards.
void hemBand(const Bell& b, double above, double below, int rowsPerCard, std::vector<Card>& out) {
  for (int q = 0; q < 4; ++q) {
    Card c;
    c.slot = SLOT_HEM;
    c.onCloth = true;
    for (int i = 0; i < rowsPerCard; ++i) {
      const double phi = (q - 0.5 + static_cast<double>(i) / (rowsPerCard - 1)) * M_PI / 2;
      const double cf = std::cos(phi);
      const double y = bellBottom(b, cf);
      const V3 dir{std::sin(phi), 0, cf};
      const V3 rim{b.hemRx * dir.x, y, b.hemZ + b.hemRz * dir.z};
      const V3 centre{0, y, b.hemZ};
      c.root.push_back(centre + (rim - centre) * 0.96 + V3{0, above, 0});
      c.tip.push_back(centre + (rim - centre) * 1.04 + V3{0, -below, 0});
      c.side.push_back(normalized(dir));
    }
    // The hem pattern repeats along t, so whole periods let the cards meet.
    c.t0 = 0;
    c.t1 = 1;
    out.push_back(c);
  }
}

std::vector<Card> boyCards(const Figure& f, const RawSkeleton& s, Rng& rng) {
  std::vector<Card> cards;
  const std::vector<int> hair = {TAG_HAIR, TAG_FRINGE, TAG_SIDE_L, TAG_SIDE_R};
  const double hs = f.headScale;
  int made = 0;
  for (int tries = 0; made < 16 && tries < 400; ++tries) {
    const double az = rng.range(-M_PI, M_PI), el = rng.range(-0.2, 1.5);
    const V3 dir{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
    const V3 start = f.headCentre + dir * (11.5 * hs);
    const V3 p = f.body.project(start);
    const int tag = nearestTag(f.body, p);
    if (tag != TAG_HAIR || (dir.z > 0.4 && el < 0.7)) continue;
    // Tousled: each tuft leans its own way, mostly back and down, and lies
    // low on the skull, so that the outline shows locks rather than spikes.
    const V3 flow = normalized(V3{rng.range(-1, 1), rng.range(-1, 0.2), rng.range(-1, 0.6)});
    const double len = rng.range(4.0, 5.5) * hs, height = rng.range(1.2, 1.7) * hs;
    cards.push_back(fin(f.body, p, flow, len, height, 0.8 * hs, 4, SLOT_TUFT, rng, hair));
    ++made;
  }
  // Fringe over the forehead, falling forward.
  for (int i = 0; i < 5; ++i) {
    const double x = (i - 2) * 2.6;
    const V3 start = s.bones[FRINGE].joint + V3{x, -1.5, 3} * hs;
    cards.push_back(fin(f.body, start, normalized(V3{x * 0.05, -1, 0.5}), 4.0 * hs, 1.5 * hs, 0.8 * hs, 4, SLOT_TUFT,
                        rng, {TAG_FRINGE}));
  }
  // Over the ears.
  for (int side = 0; side < 2; ++side) {
    const int first = side ? HAIR_RIGHT_1 : HAIR_LEFT_1;
    const int tag = side ? TAG_SIDE_R : TAG_SIDE_L;
    for (int i = 0; i < 2; ++i) {
      const V3 start = s.bones[first].joint + V3{side ? 2.0 : -2.0, 1.0, -1.5 + 3.0 * i} * hs;
      cards.push_back(fin(f.body, start, {0, -1, -0.3}, 4.0 * hs, 1.8 * hs, 0.7 * hs, 4, SLOT_TUFT, rng, {tag}));
    }
  }
  hemBand(f.cloth.bell, 1.0, 1.2, 8, cards);
  return cards;
}

std::vector<Card> girlCards(const Figure& f, const RawSkeleton& s, Rng& rng) {
  std::vector<Card> cards;
  const std::vector<int> hair = {TAG_HAIR, TAG_FRINGE, TAG_SIDE_L, TAG_SIDE_R, TAG_LONG_HAIR};
  // Over the crown: strands combed from the parting, down and back.
  int made = 0;
  for (int tries = 0; made < 14 && tries < 400; ++tries) {
    const double az = rng.range(-M_PI, M_PI), el = rng.range(0.0, 1.45);
    const V3 dir{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
    const V3 p = f.body.project(f.headCentre + dir * 11.5);
    if (nearestTag(f.body, p) != TAG_HAIR || (dir.z > 0.4 && el < 0.75)) continue;
    const V3 flow = normalized(V3{dir.x * 1.2 + rng.range(-0.3, 0.3), -0.8, dir.z * 0.6 - 0.4});
    cards.push_back(fin(f.body, p, flow, rng.range(5.0, 7.0), rng.range(1.6, 2.2), 0.8, 4, SLOT_STRAND, rng, hair));
    ++made;
  }
  // Down the long hair: on its sides and its back.
  const std::vector<int> longHair = {TAG_LONG_HAIR};
  for (int i = 0; i < 4; ++i) {
    const int b = HAIR_BACK_1 + i;
    const V3 a = s.bones[b].joint;
    for (double sx : {-1.0, 1.0}) {
      const V3 start = a + V3{sx * 5.0, -1.0, 0};
      cards.push_back(fin(f.body, start, {0, -1, 0}, 10.0, 2.0, 0.9, 4, SLOT_STRAND, rng, longHair));
    }
    const V3 back = a + V3{rng.range(-1.5, 1.5), -2.0, -5};
    cards.push_back(fin(f.body, back, {0, -1, 0}, 10.0, 1.8, 0.9, 4, SLOT_STRAND, rng, longHair));
  }
  // The ends of the long hair.
  const V3 tip = chainTip(s, HAIR_BACK_4);
  for (int c = 0; c < 3; ++c) {
    std::vector<V3> row;
    for (int i = 0; i < 4; ++i) {
      const double x = -3.0 + 2.0 * c + 0.67 * i;
      row.push_back(f.body.project(tip + V3{x, 3.0 - 0.12 * x * x, 0}));
    }
    Card h = hanging(row, {0, 2.8, 0}, {0, -5.5, -0.8}, SLOT_STRAND, longHair);
    h.t0 = c / 3.0;
    h.t1 = (c + 1) / 3.0;
    cards.push_back(h);
  }
  // The ends of the side locks.
  for (int side = 0; side < 2; ++side) {
    const int last = side ? HAIR_RIGHT_2 : HAIR_LEFT_2;
    // Where the lock's end turns in towards the neck (figures.cpp), and on
    // the same way.
    const double sx = side ? 1.0 : -1.0;
    const V3 end = chainTip(s, last) + V3{-sx * 1.2, 3.2, -0.9};
    std::vector<V3> row;
    for (int i = 0; i < 4; ++i) row.push_back(f.body.project(end + V3{0, 2.5, -2.6 + 1.7 * i}));
    Card h = hanging(row, {0, 2.5, 0}, {-sx * 1.4, -4.2, 0.3}, SLOT_STRAND, {side ? TAG_SIDE_R : TAG_SIDE_L});
    h.t0 = 0.2;
    h.t1 = 0.6;
    cards.push_back(h);
  }
  for (int i = 0; i < 5; ++i) {
    const double x = (i - 2) * 2.8;
    const V3 start = s.bones[FRINGE].joint + V3{x, -1.0, 3};
    cards.push_back(
        fin(f.body, start, normalized(V3{x * 0.06, -1, 0.35}), 5.0, 1.8, 0.8, 4, SLOT_STRAND, rng, {TAG_FRINGE}));
  }
  hemBand(f.cloth.bell, 1.5, 3.2, 9, cards);
  return cards;
}

// --- skinning --------------------------------------------------------------

std::vector<RawInfluence> finishWeights(const std::vector<double>& perBone) {
  std::vector<int> order(perBone.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return perBone[a] > perBone[b]; });
  std::vector<RawInfluence> in;
  for (int b : order) {
    if (perBone[b] <= 0 || in.size() == MAX_INFLUENCES) break;
    bool ok = true;
    for (const RawInfluence& r : in) ok = ok && bonesMayShare(r.bone, b);
    if (ok) in.push_back({b, perBone[b]});
  }
  // Drop the smallest share below the floor until none is left, so that
  // renormalising never pushes another one under it.
  for (;;) {
    double sum = 0;
    for (const RawInfluence& r : in) sum += r.weight;
    for (RawInfluence& r : in) r.weight /= sum;
    if (in.size() == 1 || in.back().weight >= MIN_WEIGHT) break;
    in.pop_back();
  }
  // Round to float the way they are stored; the last takes the rounding.
  double sum = 0;
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    in[i].weight = static_cast<float>(in[i].weight);
    sum += in[i].weight;
  }
  in.back().weight = static_cast<float>(1.0 - sum);
  return in;
}

std::vector<bool> tagFilter(const Shape& body, const std::vector<int>& tags) {
  std::vector<bool> f(body.primitives.size(), false);
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = std::find(tags.begin(), tags.end(), body.primitives[i].tag) != tags.end();
  return f;
}

// What differs between the characters in building the mesh, besides their
// figures.
struct Recipe {
  double spacing;      // of the polygonising grid, data units
  int triangles;       // budget of the whole mesh, cards included
  int textureSize;     // texels per side
  double skinBand;     // how far the primitives' shares blend, data units
  double handSpacing;  // of the hands' grid, data units
  int handTriangles;   // of each hand's shell, out of the budget
  uint64_t cardSeed;   // for the cards' random placing
  // How much larger than it is the simplifier sees the head: the face and
  // the skull are what the camera comes closest to, and they keep that many
  // times more of their facets; 1: as large as the rest.
  double headDetail;
  std::vector<Card> (*cards)(const Figure&, const RawSkeleton&, Rng&);
};

const Recipe BOY_RECIPE = {
    .spacing = 0.55,
    .triangles = 3380,
    .textureSize = 64,
    .skinBand = 3.0,
    .handSpacing = 0.3,
    .handTriangles = 110,
    .cardSeed = 0x62u,
    .headDetail = 1.6,
    .cards = boyCards,
};

const Recipe GIRL_RECIPE = {
    .spacing = 0.7,
    .triangles = 3330,
    .textureSize = 128,
    .skinBand = 3.4,
    .handSpacing = 0.35,
    .handTriangles = 110,
    .cardSeed = 0x67u,
    .headDetail = 1.0,
    .cards = girlCards,
};

// Simplifies towards target triangles and takes out pairs of triangles
// folded onto each other; a result that is still not a closed manifold is
// tried again with step more triangles, up to attempts times. seen(attempt)
// gives the mesh the simplifier works on at each attempt; original (when
// given) gets each kept vertex's index in it. False, with why, when no
// attempt gave a closed manifold; the last one is kept.
template <typename Seen>
bool simplifyClosed(Seen seen, int target, int step, int attempts, RawMesh* out, double* error,
                    std::vector<int>* original, ValidationMessage* why) {
  bool ok = false;
  for (int attempt = 0; attempt < attempts && !ok; ++attempt) {
    *out = simplifyMesh(seen(attempt), target + step * attempt, error, original);
    if (removeFoldedPairs(*out) > 0) {
      std::vector<int> again;
      *out = compactMesh(*out, original ? &again : nullptr);
      if (original) {
        for (int& o : again) o = (*original)[o];
        *original = again;
      }
    }
    ok = out->validate(why);
  }
  return ok;
}

const Recipe& recipeFor(Character who) { return who == Character::BOY ? BOY_RECIPE : GIRL_RECIPE; }

}  // namespace

int characterTextureSize(Character who) { return recipeFor(who).textureSize; }

RawCharacter buildCharacter(Character who) {
  RawCharacter c;
  c.who = who;
  c.skeleton = makeSkeleton(who);
  const Figure f = makeFigure(c.skeleton);
  const Recipe& recipe = recipeFor(who);
  const double spacing = recipe.spacing;

  int dropped = 0, droppedCloth = 0;
  const RawMesh body = largestComponent(polygonise(f.body, spacing), &dropped);
  const RawMesh cloth = largestComponent(polygonise(f.cloth, spacing), &droppedCloth);
  c.droppedTriangles = dropped + droppedCloth;
  RawMesh both = body;
  appendMesh(both, cloth);

  const int bodyVertices = static_cast<int>(body.positions.size());

  Rng rng(recipe.cardSeed);
  std::vector<Card> cards = recipe.cards(f, c.skeleton, rng);
  int cardTriangles = 0;
  for (const Card& k : cards) cardTriangles += 2 * (static_cast<int>(k.root.size()) - 1);
  const int target = recipe.triangles - cardTriangles;

  // Simplify both surfaces together, remembering which vertex came from
  // which, then put every kept vertex back on its own surface.
  // Edge collapses may fold a thin place onto itself: such pairs are taken
  // out, and a target that still leaves a surface that is not a closed
  // manifold is moved a little.
  std::vector<int> original;
  RawMesh simple;
  ValidationMessage why;
  // The simplifier sees the surfaces rippled in height: a straight limb
  // then keeps a ring every half wave instead of a few slivers from the hips
  // to the knee, which a swinging leg would pull across its joints as flat
  // sheets. The kept vertices go back onto the true surfaces below. Where
  // the ripple folds a thin place, later attempts ripple less.
  const double wave = spacing * 9, ripple = spacing * 0.4;
  std::vector<V3> rippleDir(both.positions.size());
  for (size_t v = 0; v < both.positions.size(); ++v) {
    const V3 p = both.positions[v];
    const V3 n = normalized((static_cast<int>(v) < bodyVertices ? f.body : f.cloth).gradient(p));
    rippleDir[v] = n * std::sin(2 * M_PI * p.y / wave);
  }
  // The head is seen enlarged about its centre, the neck blending from one
  // scale to the other.
  const V3 headAt = c.skeleton.bones[HEAD].joint;
  const double neckLow = c.skeleton.bones[NECK].joint.y;
  std::vector<V3> seen(both.positions.size());
  for (size_t v = 0; v < both.positions.size(); ++v) {
    const V3 p = both.positions[v];
    const double grow = 1 + (recipe.headDetail - 1) * smoothstep(neckLow, headAt.y, p.y);
    seen[v] = headAt + (p - headAt) * grow;
  }
  RawMesh rippled = both;
  auto rippledAt = [&](int attempt) -> const RawMesh& {
    const double amplitude = ripple * std::max(0.0, 1 - attempt / 6.0);
    for (size_t v = 0; v < both.positions.size(); ++v) rippled.positions[v] = seen[v] + rippleDir[v] * amplitude;
    return rippled;
  };
  if (!simplifyClosed(rippledAt, target, 7, 12, &simple, &c.simplifyError, &original, &why))
    std::fprintf(stderr, "characters: simplified surface: %s\n", why.text);
  // Which surface each vertex lies on: the body, the cloth, or a hand.
  std::vector<const Shape*> surface(simple.positions.size(), &f.body);
  for (size_t v = 0; v < simple.positions.size(); ++v)
    if (original[v] >= bodyVertices) surface[v] = &f.cloth;
  for (size_t v = 0; v < simple.positions.size(); ++v) simple.positions[v] = surface[v]->project(simple.positions[v]);
  // The hands' shells, simplified apart, each on a budget of its own and
  // after the body: against the whole body a hand's error was small and the
  // simplifier left it a few coarse facets, and apart, a hand's shape leaves
  // the body's mesh as it was.
  for (const Shape& hand : f.hands) {
    const RawMesh dense = largestComponent(polygonise(hand, recipe.handSpacing), &dropped);
    c.droppedTriangles += dropped;
    RawMesh shell;
    double error = 0;
    auto denseAt = [&](int) -> const RawMesh& { return dense; };
    if (!simplifyClosed(denseAt, recipe.handTriangles, 4, 8, &shell, &error, nullptr, &why))
      std::fprintf(stderr, "characters: hand: %s\n", why.text);
    projectOntoShape(shell, hand);
    appendMesh(simple, shell);
    surface.resize(simple.positions.size(), &hand);
  }
  c.closed = simple;

  // Every vertex: the closed surfaces', then the cards'.
  const int closedCount = static_cast<int>(simple.positions.size());
  c.positions = simple.positions;
  c.triangles = simple.triangles;
  for (int v = 0; v < closedCount; ++v) c.normals.push_back(normalized(surface[v]->gradient(c.positions[v])));

  c.texture = paintTexture(recipe.textureSize);

  // Body texture coordinates: a wrap round the body, all at u <= 0.5.
  double lowY = 1e9, highY = -1e9;
  for (const V3& p : c.positions) lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
  for (int v = 0; v < closedCount; ++v) {
    const V3& p = c.positions[v];
    const double around = std::atan2(p.x, p.z) / (2 * M_PI) + 0.5;
    c.uvs.push_back(
        {static_cast<float>(0.02 + 0.46 * around), static_cast<float>(0.02 + 0.96 * (p.y - lowY) / (highY - lowY))});
  }

  std::vector<std::vector<bool>> cardFilters;
  std::vector<RawStrip> cardStrips;
  for (const Card& k : cards) {
    RawStrip st;
    const int rows = static_cast<int>(k.root.size());
    for (int i = 0; i < rows; ++i) {
      const double t = k.t0 + (k.t1 - k.t0) * i / (rows - 1);
      for (int e = 0; e < 2; ++e) {
        const int v = static_cast<int>(c.positions.size());
        c.positions.push_back(e ? k.tip[i] : k.root[i]);
        c.normals.push_back(k.side[i]);
        c.uvs.push_back(cardUv(c.texture, k.slot, e == 1, t));
        st.vertices.push_back(v);
        st.uvs.push_back(v);
      }
    }
    for (const Triangle& t : stripTriangles(st)) c.triangles.push_back(t);
    cardStrips.push_back(st);
  }
  c.cardCount = static_cast<int>(cards.size());

  // Skin: the body's vertices from its primitives, the cloth's from the
  // bell, each card from what it grows on.
  c.skin.vertices.resize(c.positions.size());
  const double band = recipe.skinBand;
  for (int v = 0; v < closedCount; ++v) {
    std::vector<double> perBone(BONE_COUNT, 0.0);
    shapeShares(*surface[v], c.positions[v], band, perBone);
    c.skin.vertices[v] = finishWeights(perBone);
  }
  {
    int v = closedCount;
    for (const Card& k : cards) {
      const std::vector<bool> filter = tagFilter(f.body, k.tags);
      for (int i = 0; i < 2 * static_cast<int>(k.root.size()); ++i, ++v) {
        std::vector<double> perBone(BONE_COUNT, 0.0);
        if (k.onCloth)
          shapeShares(f.cloth, c.positions[v], band, perBone);
        else
          shapeShares(f.body, c.positions[v], band, perBone, &filter);
        c.skin.vertices[v] = finishWeights(perBone);
      }
    }
  }

  for (const std::vector<int>& s : buildStrips(simple.triangles)) {
    RawStrip st;
    st.vertices = s;
    st.uvs = s;  // a closed-surface vertex's texture coordinate shares its index
    c.strips.strips.push_back(st);
  }
  for (const RawStrip& st : cardStrips) c.strips.strips.push_back(st);
  return c;
}

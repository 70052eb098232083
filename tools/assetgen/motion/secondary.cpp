#include "motion/secondary.h"

#include <algorithm>
#include <cmath>

#include "characters/figures.h"

namespace {

enum Collide { NONE, HEAD_SPHERE, LEGS_FRONT, LEGS_BACK };

// Share of a particle's speed through the air lost per substep.
constexpr double AIR_DRAG = 0.004;

// A point of the surface a chain bone carries, in that bone's bind frame
// from the bone's joint; along: its share of the way down the bone, which
// turns a push on it into a push on the bone's end. outward: the surface's
// normal there, for cloth that must stay outside the legs.
struct Sample {
  V3 offset;
  double along;
  V3 outward;
  double reach = 0;               // how far ahead along outward a leg is looked for
  std::vector<double> clearance;  // how far off each of the chain's parts it keeps, data units
  int side = 0;                   // -1 or 1 on the cloth's sides, pushed out sideways; 0 elsewhere
};

// How a chain's samples keep off the body: pushed out of the parts they
// sink into (hair on the back and the shoulders), or pushed outwards past
// the parts in front of them (cloth over the legs).
enum Keep { KEEP_NONE, KEEP_OUT_OF, KEEP_OUTSIDE };

struct Chain {
  int parent = -1;           // bone the chain hangs from
  std::vector<int> bones;    // in order down the chain
  std::vector<V3> segments;  // each bone's segment in its own frame
  double stiffness = 0;      // pull toward the rest shape per substep
  // Per bone, a share of stiffness: a tail is held firmly where it is tied
  // and swings freely at its end. Empty: all the same.
  std::vector<double> stiffer;
  // Largest turn of each bone from the whole chain's rest shape, radians:
  // hair swings wide at its end but never round to the front.
  std::vector<double> reach;
  double damping = 0;      // share of velocity lost per substep
  double drag = AIR_DRAG;  // share of the speed through the air lost per substep
  double gravity = 0;      // share of full gravity
  Collide collide = NONE;
  double cone = 0;  // largest bend away from the rest shape, radians
  // Largest swing outwards (along `outward`, bone frame) from the rest
  // shape, radians: a hem that stays a hem in a fast turn. Pushes by the
  // legs go beyond it.
  double flare = M_PI;
  double swing = M_PI / 2;     // largest turn of any bone from the chain's rest shape, radians
  double sideways = M_PI / 2;  // largest sideways swing from it, radians
  // Largest sideways swing when pushed there by the legs, radians: a
  // thigh keeps it out of its way, but the panel's other side comes in.
  double pushedSideways = M_PI / 2;
  double fold = M_PI;  // largest bend on the bone above, pushed or not
  double lift = M_PI;  // largest turn from the chain's rest shape, pushed or not
  V3 outward;
  // Share of a thigh's swing out under the cloth (forward under the front,
  // back under the back) by which the whole chain's hang turns with it:
  // the cloth rides out on the knee instead of the knee coming through it.
  double thighLift = 0;
  Keep keep = KEEP_NONE;
  std::vector<std::vector<Sample>> samples;  // per bone
  struct Bounds {
    V3 centre;
    double radius = 0;
  };
  std::vector<Bounds> bounds;  // per bone, round its samples
  std::vector<int> parts;      // body parts the samples keep off
};

// Each sample keeps clear of each part by up to `clearance` (the trunk's
// by up to `trunkClearance`), but never by more than it does at rest: where
// the cloth fits the hips it would otherwise be pushed off them for ever.
// The trunk's surface melts towards hair lying on it, well outside the
// trunk's parts, so hair keeps the room it has at rest.
void setClearance(Chain& c, const Shape& body, const RawSkeleton& s, double clearance, double trunkClearance) {
  c.bounds.assign(c.samples.size(), {});
  for (size_t b = 0; b < c.samples.size(); ++b) {
    V3 sum;
    for (const Sample& sm : c.samples[b]) sum += sm.offset;
    c.bounds[b].centre = sum / std::max<double>(1, c.samples[b].size());
    for (const Sample& sm : c.samples[b])
      c.bounds[b].radius = std::max(c.bounds[b].radius, length(sm.offset - c.bounds[b].centre));
  }
  for (size_t b = 0; b < c.samples.size(); ++b)
    for (Sample& sm : c.samples[b]) {
      const V3 at = s.bones[c.bones[b]].joint + sm.offset;
      sm.clearance.clear();
      for (int i : c.parts) {
        const Primitive& p = body.primitives[i];
        const double most = p.bone == SPINE || p.bone == CHEST || p.bone == NECK ? trunkClearance : clearance;
        sm.clearance.push_back(std::clamp(primitiveDistance(p, at) - 0.2, 0.0, most));
      }
    }
}

V3 tipSegment(const Rig& rig, int bone, double share) {
  // A last bone has no child: continue the direction of the segment before.
  const V3 before = rig.offset[bone];
  return normalized(before) * (length(before) * share);
}

bool onLeg(int bone) { return (bone >= THIGH_L && bone <= SHIN_L) || (bone >= THIGH_R && bone <= SHIN_R); }
bool underHairAtRest(int bone) {
  return bone == SPINE || bone == CHEST || bone == NECK || bone == CLAVICLE_L || bone == CLAVICLE_R ||
         bone == UPPER_ARM_L || bone == UPPER_ARM_R;
}

// The parts of the figure that a chain's samples keep off.
std::vector<int> partsOn(const Shape& body, bool (*which)(int)) {
  std::vector<int> out;
  for (size_t i = 0; i < body.primitives.size(); ++i)
    if (which(body.primitives[i].bone)) out.push_back(static_cast<int>(i));
  return out;
}

// A point of the bell's wall at height y, phi round from straight ahead,
// and the wall's horizontal normal there.
void bellPoint(const Bell& b, double y, double phi, V3* at, V3* normal) {
  const double bottom = bellBottom(b, std::cos(phi));
  const double share = std::clamp((b.top - y) / (b.top - bottom), 0.0, 1.0);
  const double f = std::pow(share, b.flare);
  const double rx = b.topRx + (b.hemRx - b.topRx) * f, rz = b.topRz + (b.hemRz - b.topRz) * f;
  const double zc = b.topZ + (b.hemZ - b.topZ) * share;
  *at = {rx * std::sin(phi), y, zc + rz * std::cos(phi)};
  *normal = normalized(V3{std::sin(phi) / rx, 0, std::cos(phi) / rz});
}

// Points round the cloth's wall over one chain bone, from the generator's
// bell: across the front (or the back) half, every quarter of the way down
// the bone; with sides, also round the sides as far as halfway round.
std::vector<Sample> wallSamples(const Bell& b, V3 start, V3 segment, bool front, bool sides) {
  std::vector<Sample> out;
  const double facing = front ? 0.0 : M_PI;
  for (double along : {0.25, 0.5, 0.75, 1.0}) {
    const double y = start.y + segment.y * along;
    V3 at, normal;
    for (double deg : {-60.0, -45.0, -30.0, -15.0, 0.0, 15.0, 30.0, 45.0, 60.0}) {
      bellPoint(b, y, facing + deg * DEG, &at, &normal);
      // Pushed straight out in front (or behind), the way the chain swings,
      // looking well ahead for a leg coming through.
      out.push_back({at - start, along, {0, 0, front ? 1.0 : -1.0}, 14.0, {}});
    }
    if (!sides) continue;
    // Round the sides the wall faces sideways: a thigh swung out under the
    // swaying hips meets it there and pushes it out along its own normal,
    // which swings the panel sideways.
    for (double deg : {-90.0, -75.0, -60.0, -45.0, 45.0, 60.0, 75.0, 90.0}) {
      bellPoint(b, y, facing + deg * DEG, &at, &normal);
      out.push_back({at - start, along, normal, 8.0, {}, deg < 0 ? -1 : 1});
    }
  }
  return out;
}

// Points round a hair bone's piece of the figure: two rings round its
// ellipsoid, between its middle and either end.
std::vector<Sample> hairSamples(const Shape& body, int bone, V3 start, V3 segment) {
  std::vector<Sample> out;
  for (const Primitive& p : body.primitives) {
    if (p.bone != bone || p.kind != Primitive::ELLIPSOID) continue;
    for (double y : {-0.6, -0.2, 0.2, 0.6})
      for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4, ring = std::sqrt(1 - y * y);
        // The hair's thin edges give way round an arm; only its body is
        // kept off.
        const V3 local{0.7 * p.radii.x * ring * std::cos(a), p.radii.y * y, p.radii.z * ring * std::sin(a)};
        const V3 at = p.centre + rotate(p.frame, local);
        const double along = std::clamp(dot(at - start, segment) / dot(segment, segment), 0.5, 1.0);
        out.push_back({at - start, along, normalized(rotate(p.frame, local)), 0.0, {}});
      }
  }
  return out;
}

std::vector<Chain> makeChains(const Rig& rig, bool girl) {
  const Figure figure = makeFigure(rig.skeleton);
  std::vector<Chain> chains;
  auto add = [&](int parent, std::vector<int> bones, double tipShare, double stiffness, double damping, double gravity,
                 Collide collide) {
    Chain c;
    c.parent = parent;
    c.bones = bones;
    c.stiffness = stiffness;
    c.damping = damping;
    c.gravity = gravity;
    c.collide = collide;
    c.cone = collide == LEGS_FRONT || collide == LEGS_BACK ? 50 * DEG : 65 * DEG;
    for (size_t i = 0; i < bones.size(); ++i) {
      if (i + 1 < bones.size())
        c.segments.push_back(rig.offset[bones[i + 1]]);
      else if (bones.size() > 1)
        c.segments.push_back(tipSegment(rig, bones[i], tipShare));
      else
        c.segments.push_back(normalized(V3{0, -1, 0.35}) * (0.35 * length(rig.offset[bones[i]])));
    }
    chains.push_back(c);
  };
  // Long hair lies on the back and the shoulders but never sinks into them.
  auto keepHairOff = [&](Chain& c) {
    c.keep = KEEP_OUT_OF;
    c.parts = partsOn(figure.body, underHairAtRest);
    for (size_t i = 0; i < c.bones.size(); ++i)
      c.samples.push_back(hairSamples(figure.body, c.bones[i], rig.skeleton.bones[c.bones[i]].joint, c.segments[i]));
    // Hair and arms melt into surfaces up to a unit outside their parts;
    // the hair's samples keep twice that off them, where they have the
    // room at rest, so that its unsampled edges stay out of a raised arm
    // as the soft tail swings against it.
    setClearance(c, figure.body, rig.skeleton, 2.2, 3.0);
  };
  const double hairSoft = girl ? 1.0 : 2.0;  // the boy's short hair is springier
  if (girl) {
    // The ponytail: a soft, lightly damped spring that lags behind the
    // head's moves and swings past its rest before it settles. Its own
    // swing is slower than her steps, so the tail trails the body's sway
    // instead of waggling at a pace of its own; firm where it is tied,
    // free at its end; gravity weak enough that it keeps its shape.
    add(HEAD, {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4}, 0.9, 0.012, 0.05, 0.22, HEAD_SPHERE);
    Chain& tail = chains.back();
    tail.stiffer = {3.0, 1.0, 0.6, 0.4};
    // A little more air than the rest: the tail trails through it.
    tail.drag = 0.01;
    tail.cone = 45 * DEG;
    // However it swings, it stays behind the head and its cards near
    // where they hang.
    tail.reach = {9 * DEG, 24 * DEG, 38 * DEG, 45 * DEG};
    keepHairOff(tail);
  } else {
    // Short hair at the nape: it barely swings and stops quickly, or it
    // drags the neck's skin with it.
    add(HEAD, {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4}, 0.9, 0.45, 0.5, 0.3, HEAD_SPHERE);
    chains.back().cone = 15 * DEG;
  }
  add(HEAD, {HAIR_LEFT_1, HAIR_LEFT_2}, 0.9, 0.08 * hairSoft, 0.12, 0.5, NONE);
  if (girl) keepHairOff(chains.back());
  add(HEAD, {HAIR_RIGHT_1, HAIR_RIGHT_2}, 0.9, 0.08 * hairSoft, 0.12, 0.5, NONE);
  if (girl) keepHairOff(chains.back());
  add(HEAD, {FRINGE}, 1.0, 0.25, 0.15, 0.3, NONE);
  // Skirt panels swing more than a jacket, but hang: gravity and the pull
  // toward the rest shape win over the body's motion, but loosely enough
  // for the skirt to trail the hips' sway. Front and back alike, or the
  // side where they meet creases.
  const double clothStiff = girl ? 0.06 : 0.12, clothDamp = girl ? 0.17 : 0.15;
  for (bool front : {true, false}) {
    const int first = front ? CLOTH_FRONT_1 : CLOTH_BACK_1;
    add(CLOTH_ROOT, {first, first + 1, first + 2, first + 3}, 0.85, clothStiff, clothDamp, 1.0,
        front ? LEGS_FRONT : LEGS_BACK);
    Chain& c = chains.back();
    // The wall over the thighs goes out in front of them (behind them at
    // the back), however far the cloth must bend for it.
    c.keep = KEEP_OUTSIDE;
    // Held at the waist, loose at the hem, which swings on past the hips
    // as they turn back.
    if (girl) c.stiffer = {1.4, 1.0, 0.6, 0.4};
    c.parts = partsOn(figure.body, onLeg);
    c.outward = {0, 0, front ? 1.0 : -1.0};
    c.flare = (girl ? 28 : 22) * DEG;
    c.swing = (girl ? 55 : 45) * DEG;
    c.sideways = 12 * DEG;
    // The skirt's wall gives sideways to the thighs; the jacket, close over
    // the hips, has thighs at both sides at once and gets its room from a
    // wider hem instead.
    c.pushedSideways = girl ? 20 * DEG : M_PI / 2;
    // The shirt's panels fold less on each other than the skirt's: its back
    // hangs in longer bones, whose tail would close up on the front at the
    // side, and its short front, folded further under a raised thigh,
    // crushes its hem into a band.
    c.fold = (girl ? 70 : 55) * DEG;
    c.lift = 80 * DEG;
    if (girl) c.thighLift = front ? 0.6 : 0.4;
    for (size_t i = 0; i < c.bones.size(); ++i)
      c.samples.push_back(
          wallSamples(figure.cloth.bell, rig.skeleton.bones[c.bones[i]].joint, c.segments[i], front, girl));
    setClearance(c, figure.body, rig.skeleton, 1.2, 1.2);
  }
  return chains;
}

struct Body {
  // Interpolated between two frames for a substep.
  std::array<V3, BONE_COUNT> joint;
  std::array<QD, BONE_COUNT> world;
};

Body between(const SolvedPose& a, const SolvedPose& b, double t) {
  Body out;
  for (int i = 0; i < BONE_COUNT; ++i) {
    out.joint[i] = lerp(a.joint[i], b.joint[i], t);
    out.world[i] = slerp(a.world[i], b.world[i], t);
  }
  return out;
}

// The figure's parts as they stand in one substep: a point of the world is
// judged in its part's bind pose, carried back through the part's bone.
struct PosedParts {
  const Rig& rig;
  const std::vector<Primitive>& parts;
  std::vector<V3> centre;
  std::vector<double> radius;
  const Body* body = nullptr;
  std::array<QD, BONE_COUNT> back;  // per bone, from the world back to its bind pose

  PosedParts(const Rig& r, const std::vector<Primitive>& p) : rig(r), parts(p), centre(p.size()), radius(p.size()) {
    for (size_t i = 0; i < p.size(); ++i) {
      const Primitive& q = p[i];
      if (q.kind == Primitive::CONE)
        centre[i] = lerp(q.a, q.b, 0.5), radius[i] = 0.5 * length(q.b - q.a) + std::max(q.ra, q.rb);
      else
        centre[i] = q.centre, radius[i] = std::max({q.radii.x, q.radii.y, q.radii.z});
    }
  }
  void pose(const Body& b) {
    body = &b;
    for (int i = 0; i < BONE_COUNT; ++i) back[i] = conj(turn(i));
  }
  QD turn(int bone) const { return body->world[bone] * conj(rig.bindWorld[bone]); }
  V3 bindJoint(int bone) const { return rig.skeleton.bones[bone].joint; }
  V3 toBind(int bone, V3 p) const { return bindJoint(bone) + rotate(back[bone], p - body->joint[bone]); }
  V3 posedCentre(int i) const {
    const int b = parts[i].bone;
    return body->joint[b] + rotate(turn(b), centre[i] - bindJoint(b));
  }
  double distance(int i, V3 p) const { return primitiveDistance(parts[i], toBind(parts[i].bone, p)); }
  V3 gradient(int i, V3 p) const {
    const double h = 0.05;
    const V3 g{distance(i, p + V3{h, 0, 0}) - distance(i, p - V3{h, 0, 0}),
               distance(i, p + V3{0, h, 0}) - distance(i, p - V3{0, h, 0}),
               distance(i, p + V3{0, 0, h}) - distance(i, p - V3{0, 0, h})};
    return length(g) > 1e-12 ? normalized(g) : V3{0, 1, 0};
  }
};

double segmentPointDistance(V3 a, V3 b, V3 p) {
  const V3 ab = b - a;
  const double l2 = dot(ab, ab);
  const double t = l2 > 1e-12 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return length(p - (a + ab * t));
}

// How far q must go along n to stand clear of part i, looking up to reach
// ahead: 0 when the part is not in the way. A part that q only grazes from
// the side is not in the way: going along n would hardly take q off it.
double clearAlong(const PosedParts& parts, int i, V3 q, V3 n, double clearance, double reach) {
  double t = 0, d = parts.distance(i, q);
  if (d < clearance && d > 0 && dot(parts.gradient(i, q), n) < 0.5) return 0;
  for (int k = 0; k < 24 && d >= clearance; ++k) {
    t += std::max(d - clearance, 0.1);
    if (t > reach) return 0;
    d = parts.distance(i, q + n * t);
  }
  if (d >= clearance) return 0;
  for (int k = 0; k < 48 && d < clearance; ++k) {
    t += std::max(clearance - d, 0.05);
    d = parts.distance(i, q + n * t);
  }
  return t;
}

// Turns dir back towards from where it turns further than most (radians)
// from it.
void limitTurn(V3* dir, V3 from, double most) {
  const double bend = std::acos(std::clamp(dot(*dir, from), -1.0, 1.0));
  if (bend <= most) return;
  V3 axis = cross(from, *dir);
  if (length(axis) < 1e-9) axis = cross(from, V3{1, 0, 0});
  *dir = rotate(axisAngle(normalized(axis), most), from);
}

// A direction's sideways share c, held within `most` (a tangent) of its
// share a along the hang while it points down the hang at all.
double limitSideways(double a, double c, double most) {
  return a > 0 && std::fabs(c) > a * most ? std::copysign(a * most, c) : c;
}

constexpr int SUBSTEPS = 4;

// A hem bone's frame in the chain's rest shape: the way it hangs, and the
// ways out from the body and sideways across the hang.
struct Hang {
  V3 down, out, side;
};

// Every chain's particles, carried through a timeline one substep at a time.
class ChainSimulation {
 public:
  ChainSimulation(const Rig& rig, double fps)
      : rig_(rig),
        figure_(makeFigure(rig.skeleton)),
        chains_(makeChains(rig, rig.skeleton.character == Character::GIRL)),
        parts_(rig, figure_.body.primitives),
        partCentre_(figure_.body.primitives.size()),
        nearParts_(figure_.body.primitives.size()),
        states_(chains_.size()),
        dt_(1.0 / (fps * SUBSTEPS)),
        headRadius_(0.42 * length(rig.skeleton.bones[FRINGE].joint - rig.skeleton.bones[HEAD].joint)) {}
  ChainSimulation(const ChainSimulation&) = delete;
  ChainSimulation& operator=(const ChainSimulation&) = delete;

  // Moves every chain on by one substep with the body as it is then; with
  // out, writes the chain bones' local rotations into it.
  void step(const Body& body, SolvedPose* out) {
    parts_.pose(body);
    for (size_t i = 0; i < partCentre_.size(); ++i) partCentre_[i] = parts_.posedCentre(static_cast<int>(i));
    for (size_t c = 0; c < chains_.size(); ++c) {
      State& s = states_[c];
      if (s.p.empty()) startAtRest(chains_[c], s, body);
      moveParticles(chains_[c], s, body);
      solveBones(chains_[c], s, body, out);
    }
  }

 private:
  struct State {
    std::vector<V3> p, prev;  // the chain's joints, now and a substep before
    std::vector<QD> world;    // per bone
  };

  void startAtRest(const Chain& ch, State& s, const Body& body) const {
    const size_t m = ch.bones.size();
    s.p.resize(m + 1);
    s.world.resize(m);
    QD w = body.world[ch.parent];
    V3 at = body.joint[ch.parent] + rotate(w, rig_.offset[ch.bones[0]]);
    s.p[0] = at;
    for (size_t i = 0; i < m; ++i) {
      w = w * rig_.bindLocal[ch.bones[i]];
      s.world[i] = w;
      at = at + rotate(w, ch.segments[i]);
      s.p[i + 1] = at;
    }
    s.prev = s.p;
  }

  // The chain's top goes where the body carries it; the joints below move
  // on with their speed and gravity.
  void moveParticles(const Chain& ch, State& s, const Body& body) const {
    const V3 anchorWas = s.p[0];
    s.p[0] = body.joint[ch.parent] + rotate(body.world[ch.parent], rig_.offset[ch.bones[0]]);
    // Damping acts on the motion relative to where the chain hangs from,
    // so that moving along with the body costs nothing; only a little air
    // drag acts on the motion through the world.
    const V3 carried = s.p[0] - anchorWas;
    const V3 gravity{0, -981.0, 0};
    for (size_t i = 1; i <= ch.bones.size(); ++i) {
      const V3 moved = s.p[i] - s.prev[i];
      const V3 v = (carried + (moved - carried) * (1 - ch.damping)) * (1 - ch.drag);
      s.prev[i] = s.p[i];
      s.p[i] = s.p[i] + v + gravity * (ch.gravity * dt_ * dt_);
    }
  }

  // Down the chain, each bone pulled toward its rest shape, kept within its
  // limits and off the body, then read back as its rotation.
  void solveBones(const Chain& ch, State& s, const Body& body, SolvedPose* out) {
    const bool hem = ch.flare < M_PI;
    QD parentWorld = body.world[ch.parent];
    QD chainRest = body.world[ch.parent];  // the whole chain at rest
    // The cloth rides out on the thigh, a third of it at the top bone and
    // the rest below it: close over the hips it must stay clear of a hand
    // hanging beside them.
    const QD lifted = thighLifted(ch, body), top = slerp(QD{}, lifted, 1.0 / 3);
    const QD below = lifted * conj(top);
    for (size_t i = 1; i <= ch.bones.size(); ++i) {
      const size_t bone = i - 1;
      const QD turn = i == 1 ? top : i == 2 ? below : QD{};
      chainRest = turn * chainRest;
      const QD rest = turn * parentWorld * rig_.bindLocal[ch.bones[bone]];
      chainRest = chainRest * rig_.bindLocal[ch.bones[bone]];
      const V3 seg = rotate(rest, ch.segments[bone]);
      const double pull = ch.stiffness * (ch.stiffer.empty() ? 1.0 : ch.stiffer[bone]);
      s.p[i] = s.p[i] + (s.p[i - 1] + seg - s.p[i]) * pull;
      if (ch.collide == HEAD_SPHERE) keepOutOfHead(s, i, body);
      const V3 d = s.p[i] - s.p[i - 1];
      const double len = length(seg);
      const V3 restDir = normalized(seg);
      const Hang h = hangOf(ch, bone, chainRest);
      V3 dir = limitSwing(ch, bone, length(d) > 1e-9 ? normalized(d) : restDir, restDir, h);
      const V3 before = s.p[i - 1] + dir * len;
      if (ch.keep != KEEP_NONE) dir = pushOffBody(ch, bone, s.p[i - 1], seg, rest, dir);
      if (hem) dir = limitPushedHem(ch, i == 1, dir, restDir, h);
      const V3 end = s.p[i - 1] + dir * len;
      // Pushed without gaining speed from the push.
      s.prev[i] = s.prev[i] + (end - before);
      s.p[i] = end;
      const QD w = normalized(rotationBetween(seg, dir) * rest);
      s.world[bone] = w;
      if (out) out->local[ch.bones[bone]] = normalized(conj(parentWorld) * w);
      parentWorld = w;
    }
  }

  // The turn of the cloth's hang that follows the thigh swung furthest out
  // under it, about the hips' side-to-side axis; none for other chains.
  QD thighLifted(const Chain& ch, const Body& body) const {
    if (ch.thighLift <= 0) return QD{};
    const QD turn = body.world[ch.parent] * conj(rig_.bindWorld[ch.parent]);
    const double way = ch.outward.z > 0 ? 1.0 : -1.0;
    double most = 0;
    for (int thigh : {THIGH_L, THIGH_R}) {
      const V3 bind = rig_.skeleton.bones[thigh + 1].joint - rig_.skeleton.bones[thigh].joint;
      const V3 now = rotate(conj(turn), body.joint[thigh + 1] - body.joint[thigh]);
      const double swing = std::atan2(now.z, -now.y) - std::atan2(bind.z, -bind.y);
      most = std::max(most, way * swing);
    }
    return axisAngle(normalized(rotate(turn, V3{1, 0, 0})), -way * ch.thighLift * most);
  }

  // Pushed out of the head without gaining speed from the push.
  void keepOutOfHead(State& s, size_t i, const Body& body) const {
    const V3 centre = body.joint[HEAD] + rotate(body.world[HEAD], {0, headRadius_ * (0.45 / 0.42), 0});
    const V3 d = s.p[i] - centre;
    const double l = length(d);
    if (l < headRadius_ && l > 1e-9) {
      const V3 moved = centre + d * (headRadius_ / l);
      s.prev[i] = s.prev[i] + (moved - s.p[i]);
      s.p[i] = moved;
    }
  }

  // The hang of the whole chain's rest shape at this bone, and for a hem
  // the ways out and sideways across it: limits measured from it, not from
  // the bone above, keep the swings of the bones above from adding up.
  static Hang hangOf(const Chain& ch, size_t bone, QD chainRest) {
    Hang h;
    const bool hem = ch.flare < M_PI;
    if (hem || !ch.reach.empty()) h.down = normalized(rotate(chainRest, ch.segments[bone]));
    if (hem) {
      h.out = rotate(chainRest, ch.outward);
      h.out = normalized(h.out - h.down * dot(h.out, h.down));
      h.side = cross(h.down, h.out);
    }
    return h;
  }

  // Hair and cloth bend only so far from their rest shape, and a hem
  // swings out only so far.
  static V3 limitSwing(const Chain& ch, size_t bone, V3 dir, V3 restDir, const Hang& h) {
    limitTurn(&dir, restDir, ch.cone);
    if (!ch.reach.empty()) limitTurn(&dir, h.down, ch.reach[bone]);
    if (ch.flare >= M_PI) return dir;
    double a = dot(dir, h.down), b = dot(dir, h.out), c = dot(dir, h.side);
    if (b > 0 && (a <= 0 || b > a * std::tan(ch.flare))) {
      a = std::cos(ch.flare);
      b = std::sin(ch.flare);
    }
    // A panel swinging sideways would open its side over the legs.
    c = limitSideways(a, c, std::tan(ch.sideways));
    // Nor does it swing round further than that from its hang.
    const double across = std::sqrt(b * b + c * c), most = std::tan(ch.swing);
    if (a <= 0 || across > a * most) {
      const double k = std::max(a, 0.0) * most / std::max(across, 1e-12);
      if (a <= 0)
        a = std::cos(ch.swing), b *= most * a / std::max(across, 1e-12), c *= most * a / std::max(across, 1e-12);
      else
        b *= k, c *= k;
    }
    return normalized(h.down * a + h.out * b + h.side * c);
  }

  // However hard it is pushed, the top bone of a hem stays within its
  // swing and no bone folds further than a hinge would on the one above,
  // or the cloth folds flat onto itself.
  static V3 limitPushedHem(const Chain& ch, bool top, V3 dir, V3 restDir, const Hang& h) {
    limitTurn(&dir, restDir, ch.fold);
    limitTurn(&dir, h.down, top ? ch.swing : ch.lift);
    if (ch.pushedSideways < M_PI / 2) {
      const double a = dot(dir, h.down), b = dot(dir, h.out);
      const double c = limitSideways(a, dot(dir, h.side), std::tan(ch.pushedSideways));
      dir = normalized(h.down * a + h.out * b + h.side * c);
    }
    return dir;
  }

  // The bone from top along dir, bent off the body in up to three pushes,
  // which may bend it further than its limits.
  V3 pushOffBody(const Chain& ch, size_t bone, V3 top, V3 seg, QD rest, V3 dir) {
    const double len = length(seg);
    V3 end = top + dir * len;
    for (int k = 0; k < 3; ++k) {
      const V3 push = clearingPush(ch, bone, top, normalized(rotationBetween(seg, dir) * rest));
      if (length(push) < 1e-6) break;
      end = end + push;
      dir = normalized(end - top);
      end = top + dir * len;
    }
    return dir;
  }

  // The parts near enough to the bone's samples round `around` to reach
  // them, into nearParts_; how many.
  size_t gatherNearParts(const Chain& ch, size_t bone, V3 around) {
    const double reach = ch.keep == KEEP_OUTSIDE ? 14.0 : 0.0;
    size_t nearCount = 0;
    for (size_t k = 0; k < ch.parts.size(); ++k) {
      const int i = ch.parts[k];
      if (length(around - partCentre_[i]) <= ch.bounds[bone].radius + parts_.radius[i] + reach + 3.0)
        nearParts_[nearCount++] = k;
    }
    return nearCount;
  }

  // How far a cloth sample at q must go out along n to clear the legs.
  V3 outsidePush(const Chain& ch, const Sample& sm, V3 q, V3 n, size_t nearCount) const {
    V3 push;
    for (size_t j = 0; j < nearCount; ++j) {
      const size_t k = nearParts_[j];
      const int i = ch.parts[k];
      if (segmentPointDistance(q, q + n * sm.reach, partCentre_[i]) > parts_.radius[i] + sm.clearance[k]) continue;
      const double t = clearAlong(parts_, i, q, n, sm.clearance[k], sm.reach);
      if (t > length(push)) push = n * t;
    }
    return push;
  }

  // How far a hair sample at q must go to come out of the parts it sinks
  // into.
  V3 outOfPush(const Chain& ch, const Sample& sm, V3 q, size_t nearCount) const {
    V3 push;
    for (size_t j = 0; j < nearCount; ++j) {
      const size_t k = nearParts_[j];
      const int i = ch.parts[k];
      const double room = sm.clearance[k];
      if (length(q - partCentre_[i]) > parts_.radius[i] + room) continue;
      const double d = parts_.distance(i, q);
      if (d < room && room - d > length(push)) push = parts_.gradient(i, q) * (room - d);
    }
    return push;
  }

  // The push on a bone's end that takes its samples clear of the body, with
  // the bone turned to `world`.
  V3 clearingPush(const Chain& ch, size_t bone, V3 start, QD world) {
    V3 best, sideBest[2];
    double bestLength = 0, sideLength[2] = {0, 0};
    const QD turn = world * conj(rig_.bindWorld[ch.bones[bone]]);
    const V3 dir = normalized(rotate(turn, ch.segments[bone]));
    // Only the parts that the bone's samples could reach.
    const size_t nearCount = gatherNearParts(ch, bone, start + rotate(turn, ch.bounds[bone].centre));
    if (nearCount == 0) return best;
    for (const Sample& sm : ch.samples[bone]) {
      const V3 q = start + rotate(turn, sm.offset);
      const V3 push = ch.keep == KEEP_OUTSIDE ? outsidePush(ch, sm, q, rotate(turn, sm.outward), nearCount)
                                              : outOfPush(ch, sm, q, nearCount);
      // Only the push across the bone turns it; its end moves by the push
      // over the sample's share of the way down.
      const V3 across = (push - dir * dot(push, dir)) / sm.along;
      if (sm.side != 0) {
        const int k = sm.side > 0;
        if (length(across) > sideLength[k]) sideLength[k] = length(across), sideBest[k] = across;
      } else if (length(across) > bestLength)
        bestLength = length(across), best = across;
    }
    // A panel pushed out at one side swings away from it, which takes its
    // other side in; thighs at both sides share what room there is.
    const V3 sides = sideBest[0] + sideBest[1];
    if (length(sides) > bestLength) bestLength = length(sides), best = sides;
    // Hair is eased off the body over a few substeps rather than flung;
    // cloth goes where the legs push it at once.
    const double most = ch.keep == KEEP_OUT_OF ? 0.5 * length(ch.segments[bone]) : 1e9;
    return bestLength > most ? best * (most / bestLength) : best;
  }

  const Rig& rig_;
  const Figure figure_;
  const std::vector<Chain> chains_;
  PosedParts parts_;  // on figure_'s primitives
  std::vector<V3> partCentre_;
  std::vector<size_t> nearParts_;  // scratch for gatherNearParts
  std::vector<State> states_;      // per chain; empty until its first step
  const double dt_, headRadius_;
};

}  // namespace

bool isSecondaryBone(int b) { return (b >= HAIR_BACK_1 && b <= FRINGE) || b > CLOTH_ROOT; }

void simulateSecondary(const Rig& rig, std::vector<SolvedPose>& timeline, double fps, int settleFrames) {
  if (timeline.empty()) return;
  ChainSimulation sim(rig, fps);
  // Settle at the first pose.
  const Body first = between(timeline[0], timeline[0], 0);
  for (int f = 0; f < settleFrames; ++f)
    for (int k = 0; k < SUBSTEPS; ++k) sim.step(first, nullptr);
  sim.step(first, &timeline[0]);
  for (size_t f = 1; f < timeline.size(); ++f)
    for (int k = 1; k <= SUBSTEPS; ++k) {
      const Body b = between(timeline[f - 1], timeline[f], static_cast<double>(k) / SUBSTEPS);
      sim.step(b, k == SUBSTEPS ? &timeline[f] : nullptr);
    }
  for (SolvedPose& p : timeline) forwardKinematics(rig, p);
}

void closeSecondaryLoop(std::vector<SolvedPose>& frames, const std::vector<SolvedPose>& before) {
  const size_t n = frames.size();
  if (n < 2 || before.size() != n) return;
  const double span = static_cast<double>(n - 1);
  // The loop's last frame is the instant its first frame was a loop before,
  // so fading from this loop's swing into the one before it meets the first
  // frame exactly. Both are poses the simulation kept off the body, unlike a
  // correction drawn out of the seam's gap, which a soft chain turns into a
  // swing through the back.
  for (size_t f = 0; f < n; ++f) {
    const double t = static_cast<double>(f) / span;
    for (int b = 0; b < BONE_COUNT; ++b)
      if (isSecondaryBone(b)) frames[f].local[b] = normalized(slerp(frames[f].local[b], before[f].local[b], t));
  }
}

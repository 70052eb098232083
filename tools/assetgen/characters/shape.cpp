#include "characters/shape.h"

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Start of the far-away value: large but finite, so that smoothMin never
// meets inf - inf.
constexpr double FAR = 1e9;

// Plain unions inside one group.
constexpr int MAX_CHAINS = 4;

}  // namespace

// Inputs less than k apart give a result below both, by k / 4 where they are equal: smoothMin(1,
// 1, 2) is 0.5. The blend is not associative, so the order of joining matters slightly.
double smoothMin(double a, double b, double k) {
  if (k <= 0) return std::min(a, b);
  const double h = clamp01(0.5 + 0.5 * (b - a) / k);
  return b + (a - b) * h - k * h * (1 - h);
}

double smoothMax(double a, double b, double k) { return -smoothMin(-a, -b, k); }

// Works in the plane through the axis and x: tau, the position along the slanted side, chooses
// start sphere, end sphere or side. For a = (0, 0, 0), b = (0, 10, 0), both radii 3 and x = (5, 4,
// 0), tau is 4 and the distance 5 - 3 = 2. a and b must differ, since l divides.
static double coneDistance(const Primitive& p, V3 x, double* axisT) {
  const V3 ab = p.b - p.a;
  const double l = length(ab);
  const V3 u = ab / l;
  const V3 pa = x - p.a;
  const double along = dot(pa, u);
  const double across = length(pa - u * along);
  if (axisT) *axisT = clamp01(along / l);
  const double s = (p.ra - p.rb) / l;
  // If one sphere holds the other, s * s exceeds 1; the max keeps the root real, and the sign of
  // tau then picks the larger sphere.
  const double c = std::sqrt(std::max(0.0, 1 - s * s));
  const double tau = along * c - across * s;
  if (tau < 0) return std::sqrt(along * along + across * across) - p.ra;
  if (tau > l * c) return std::sqrt((along - l) * (along - l) + across * across) - p.rb;
  return along * s + across * c - p.ra;
}

// Exact for a sphere, an estimate for other radii: radius 2 and x 3 away from the centre give k0 =
// 1.5, k1 = 0.75 and a distance of 1.
static double ellipsoidDistance(const Primitive& p, V3 x, double* axisT) {
  const V3 q = rotate(conj(p.frame), x - p.centre);
  if (axisT) *axisT = clamp01(0.5 + 0.5 * q.y / p.radii.y);
  const V3 a{q.x / p.radii.x, q.y / p.radii.y, q.z / p.radii.z};
  const V3 b{a.x / p.radii.x, a.y / p.radii.y, a.z / p.radii.z};
  const double k0 = length(a), k1 = length(b);
  if (k1 <= 0) return -std::min({p.radii.x, p.radii.y, p.radii.z});
  return k0 * (k0 - 1) / k1;
}

double primitiveDistance(const Primitive& p, V3 x) {
  return p.kind == Primitive::CONE ? coneDistance(p, x, nullptr) : ellipsoidDistance(p, x, nullptr);
}

// The weights add up to 1. With startBlend 0.3 and t = 0.15 the start bone gets 0.5 * (1 - 0.5) =
// 0.25; neither joint takes more than half, so the own share cannot go negative.
int primitiveShares(const Primitive& p, V3 x, BoneShare out[3]) {
  double t = 0;
  if (p.kind == Primitive::CONE)
    coneDistance(p, x, &t);
  else
    ellipsoidDistance(p, x, &t);
  // Half and half at the joint itself, all the primitive's own bone once the
  // blend length is passed.
  const double ws = p.startBone >= 0 ? 0.5 * (1 - smoothstep(0, p.startBlend, t)) : 0;
  const double we = p.endBone >= 0 ? 0.5 * (1 - smoothstep(0, p.endBlend, 1 - t)) : 0;
  int n = 0;
  out[n++] = {p.bone, 1 - ws - we};
  if (ws > 0) out[n++] = {p.startBone, ws};
  if (we > 0) out[n++] = {p.endBone, we};
  return n;
}

namespace {

struct BellSection {
  double s, rx, rz, zc, bottom, cosFront;
};

BellSection bellSection(const Bell& b, V3 x) {
  BellSection r;
  // The angle is taken about the mid-height centre because the true centre depends on s, which
  // needs the hem height at this angle first.
  const double zMid = 0.5 * (b.topZ + b.hemZ);
  const double phi = std::atan2(x.x, x.z - zMid);
  r.cosFront = std::cos(phi);
  r.bottom = bellBottom(b, r.cosFront);
  r.s = (b.top - x.y) / (b.top - r.bottom);
  // r.s stays unclamped for bellShares, but pow of a negative base with a fractional flare would
  // be NaN.
  const double s = clamp01(r.s);
  const double f = std::pow(s, b.flare);
  r.rx = b.topRx + (b.hemRx - b.topRx) * f;
  r.rz = b.topRz + (b.hemRz - b.topRz) * f;
  r.zc = b.topZ + (b.hemZ - b.topZ) * s;
  return r;
}

}  // namespace

double bellBottom(const Bell& b, double cosFront) {
  const double back = std::pow(0.5 * (1 - cosFront), b.tailPower);
  return b.bottomFront + (b.bottomBack - b.bottomFront) * back + b.sideRise * (1 - cosFront * cosFront);
}

double bellDistance(const Bell& b, V3 x) {
  const BellSection c = bellSection(b, x);
  const double qx = x.x / c.rx, qz = (x.z - c.zc) / c.rz;
  const double k0 = std::sqrt(qx * qx + qz * qz);
  const double k1 = std::sqrt(qx * qx / (c.rx * c.rx) + qz * qz / (c.rz * c.rz));
  double side = k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(c.rx, c.rz);
  // Hollows the bell: with shell 0.5, a point at side = -2 becomes max(-2, 1.5) = 1.5 and so
  // counts as outside.
  if (b.shell > 0) side = std::max(side, -b.shell - side);
  double d = smoothMax(side, x.y - b.top, b.edgeK);
  return smoothMax(d, c.bottom - x.y, b.edgeK);
}

int bellShares(const Bell& b, V3 x, BoneShare out[6]) {
  const BellSection c = bellSection(b, x);
  const double s = c.s;
  // Front and back chains part when the legs push them apart: a wide share
  // over the sides spreads that instead of tearing a seam down each; the
  // front and the back stay on their own chain to move with the legs.
  // Measured from the section's centre line, not by angle, so that the
  // closing disc under the hem shares them evenly at its middle too.
  const double qx = x.x / c.rx, qz = (x.z - c.zc) / c.rz;
  const double wFront = smoothstep(-0.9, 0.9, qz / std::max(1.0, std::sqrt(qx * qx + qz * qz)));
  // Chain level: 0 the root, 1..4 the chain bones; blend across each start.
  const double w = 0.07;
  // Finds the one or two levels that share s; levels must ascend, as the loop stops at the first
  // start not yet passed. With levels[0] = 0.2, s = 0.2 gives half root, half first chain bone.
  int lo = 0, hi = 0;
  double tHi = 0;
  for (int j = 0; j < 4; ++j) {
    const double start = b.levels[j];
    if (s >= start + w)
      lo = hi = j + 1, tHi = 0;
    else if (s > start - w) {
      lo = j;
      hi = j + 1;
      tHi = smoothstep(start - w, start + w, s);
      break;
    } else
      break;
  }
  int n = 0;
  auto add = [&](int level, double share) {
    if (share <= 0) return;
    if (level == 0) {
      out[n++] = {b.root, share};
      return;
    }
    if (wFront > 0) out[n++] = {b.front[level - 1], share * wFront};
    if (wFront < 1) out[n++] = {b.back[level - 1], share * (1 - wFront)};
  };
  add(lo, lo == hi ? 1.0 : 1 - tHi);
  if (hi != lo) add(hi, tHi);
  return n;
}

namespace {

void primitiveBox(const Primitive& q, V3& lo, V3& hi) {
  auto grow = [&](V3 c, double r) {
    lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
    hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
  };
  if (q.kind == Primitive::CONE) {
    grow(q.a, q.ra);
    grow(q.b, q.rb);
  } else {
    // A cube of the largest radius holds the ellipsoid however its frame turns it.
    grow(q.centre, std::max({q.radii.x, q.radii.y, q.radii.z}));
  }
}

double boxDistance(V3 p, V3 lo, V3 hi) {
  const V3 d{std::max({lo.x - p.x, 0.0, p.x - hi.x}), std::max({lo.y - p.y, 0.0, p.y - hi.y}),
             std::max({lo.z - p.z, 0.0, p.z - hi.z})};
  return length(d);
}

}  // namespace

// Starts from scratch, so it can run again after a change; group numbers must index groups. The
// inverted starting box takes the first primitive's extent, and an empty group keeps it and is
// skipped by eval as too far away.
void Shape::prepare() {
  members.assign(groups.size(), {});
  boxLo.assign(groups.size(), {FAR, FAR, FAR});
  boxHi.assign(groups.size(), {-FAR, -FAR, -FAR});
  for (size_t i = 0; i < primitives.size(); ++i) {
    const int g = primitives[i].group;
    members[g].push_back(static_cast<int>(i));
    primitiveBox(primitives[i], boxLo[g], boxHi[g]);
  }
}

double Shape::eval(V3 p) const {
  if (isBell) return bellDistance(bell, p);
  // Groups nearest first; a group whose box lies further than the blend can
  // reach changes nothing and is left out.
  int order[64];
  double boxD[64];
  const int n = std::min(64, static_cast<int>(groups.size()));
  for (int g = 0; g < n; ++g) {
    boxD[g] = boxDistance(p, boxLo[g], boxHi[g]);
    int at = g;
    while (at > 0 && boxD[order[at - 1]] > boxD[g]) order[at] = order[at - 1], --at;
    order[at] = g;
  }
  double total = FAR;
  for (int o = 0; o < n; ++o) {
    const int g = order[o];
    // Distances ascend, but the limit also depends on the group's own k, so a later group may
    // still count; hence continue and not break.
    if (boxD[g] > total + joinK + 2 * groups[g].k + 1) continue;
    double d = FAR;
    // Each chain collects its plain minimum before joining the group: two pieces at distance 1
    // stay at 1, where a smooth union with k = 2 would give 0.5.
    double chains[MAX_CHAINS];
    std::fill(chains, chains + MAX_CHAINS, FAR);
    for (int i : members[g]) {
      const Primitive& q = primitives[i];
      const double di = primitiveDistance(q, p);
      if (q.chain >= 0 && q.chain < MAX_CHAINS)
        chains[q.chain] = std::min(chains[q.chain], di);
      else
        d = smoothMin(d, di, groups[g].k);
    }
    for (double c : chains)
      if (c < FAR) d = smoothMin(d, c, groups[g].k);
    if (groups[g].hasFloor) d = smoothMax(d, groups[g].floorY - p.y, groups[g].floorK);
    total = smoothMin(total, d, joinK);
  }
  return total;
}

V3 Shape::gradient(V3 p) const {
  const double e = 0.01;
  return V3{eval(p + V3{e, 0, 0}) - eval(p - V3{e, 0, 0}), eval(p + V3{0, e, 0}) - eval(p - V3{0, e, 0}),
            eval(p + V3{0, 0, e}) - eval(p - V3{0, 0, e})} /
         (2 * e);
}

// Newton steps along the gradient, at most 12; a flat field ends them early, and the last point
// reached is returned even if it is not on the surface.
V3 Shape::project(V3 p) const {
  for (int i = 0; i < 12; ++i) {
    const double f = eval(p);
    if (std::fabs(f) < 1e-6) break;
    const V3 g = gradient(p);
    const double gg = dot(g, g);
    if (gg < 1e-12) break;
    V3 step = g * (f / gg);
    // Never jump further than the field says the surface can be.
    const double l = length(step);
    // With f = 2 and a gradient of length 0.25 the raw step would be 8; it is cut to 4.5.
    if (l > 2 * std::fabs(f) + 0.5) step = step * ((2 * std::fabs(f) + 0.5) / l);
    p -= step;
  }
  return p;
}

void Shape::bounds(V3& lo, V3& hi) const {
  lo = {FAR, FAR, FAR};
  hi = {-FAR, -FAR, -FAR};
  auto grow = [&](V3 c, double r) {
    lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
    hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
  };
  if (isBell) {
    const double r = std::max({bell.topRx, bell.topRz, bell.hemRx, bell.hemRz}) + 2;
    grow({0, bell.top, bell.topZ}, r);
    grow({0, std::min(bell.bottomFront, bell.bottomBack), bell.hemZ}, r);
    return;
  }
  for (const Primitive& q : primitives) {
    if (q.kind == Primitive::CONE) {
      grow(q.a, q.ra);
      grow(q.b, q.rb);
    } else {
      grow(q.centre, std::max({q.radii.x, q.radii.y, q.radii.z}));
    }
  }
  const V3 m{2, 2, 2};
  lo -= m;
  hi += m;
}

// Adds to perBone without clearing or normalising it, so the caller does both; it must have an
// entry for each bone used. band must be positive. A bell ignores band and filter.
void shapeShares(const Shape& s, V3 x, double band, std::vector<double>& perBone, const std::vector<bool>* filter) {
  if (s.isBell) {
    BoneShare out[6];
    const int n = bellShares(s.bell, x, out);
    for (int i = 0; i < n; ++i) perBone[out[i].bone] += out[i].weight;
    return;
  }
  std::vector<double> d(s.primitives.size(), FAR);
  double best = FAR;
  for (size_t i = 0; i < s.primitives.size(); ++i) {
    if (filter && !(*filter)[i]) continue;
    d[i] = primitiveDistance(s.primitives[i], x);
    best = std::min(best, d[i]);
  }
  for (size_t i = 0; i < s.primitives.size(); ++i) {
    if (d[i] >= FAR) continue;
    // With band 4 and distances 1 and 3, the nearest gets share 1 and the other 0.5 * 0.5 = 0.25,
    // falling smoothly to nothing at the band's edge.
    const double a = 1 - (d[i] - best) / band;
    if (a <= 0) continue;
    const double share = a * a;
    BoneShare out[3];
    const int n = primitiveShares(s.primitives[i], x, out);
    for (int j = 0; j < n; ++j) perBone[out[j].bone] += share * out[j].weight;
  }
}

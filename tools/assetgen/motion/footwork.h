#pragma once
// Feet: stances planted on the ground with a heel-strike to toe-off roll
// about fixed sole points, and swings between them. Times are in frames.
#include <functional>
#include <vector>

#include "motion/rig.h"

struct Stance {
  double plant = 0, lift = 0;  // frames; the foot is on the ground between
  V3 ground;                   // the ankle's ground point while the foot is flat
  double yaw = 0;              // foot direction about +y
  double strike = 0;           // toes-up angle when it lands (radians)
  double toeOff = 0;           // heel-up angle when it leaves (radians)
  double flatAt = 0.15;        // share of the stance when the sole is flat
  double heelOffAt = 0.6;      // share of the stance when the heel rises
  double swingHeight = 8;      // ankle lift of the swing that follows
  // Sideways bow of the swing that follows, to the body's right where
  // positive, so that it passes wide of the other foot.
  double swingAside = 0;
  // How far the foot swivels on its ball while the heel is up, so that in
  // a turn it keeps pointing with the body that turns over it (radians,
  // about +y like yaw).
  double pivot = 0;
};

struct FootTrack {
  std::vector<Stance> stances;  // in time order, not overlapping
  // The hips' path, when given: a swing then travels with the body rather
  // than straight across the ground, so a long swing stays under it.
  std::function<V3(double)> root;
  // The body's heading, when given: a swing then turns with the body, its
  // path carried round with the hips and its direction easing only the
  // rest of the way to where it lands, so a turning step neither cuts
  // across under the other leg nor points the foot far from the knee.
  std::function<double(double)> heading;
};

struct FootState {
  V3 ankle;
  QD rotation;  // world rotation of the foot bone
  double pitch = 0, yaw = 0, toe = 0;
  uint8_t contact = 0;
  double swing = -1;  // share of the way from lift-off to the strike; below 0 on the ground
};

FootState footAt(const Rig& rig, const FootTrack& track, double t);

// The ground point that stays most nearly `aside` to the right of the hips
// (to the left where negative) while the body moves and turns over it from
// time a to time b, and `ahead` in front of them halfway: where a foot is
// set in a turn so that it stays by its own hip rather than swinging round
// under the other.
V3 besideTheHips(const std::function<V3(double)>& root, const std::function<double(double)>& heading, double a,
                 double b, double aside, double ahead);

// Root height that keeps every ankle target within reach: the hips are
// lowered where the desired height would over-stretch a leg, by a deficit
// that is widened and smoothed so the correction has no corners. hipJoint
// gives each hip joint's position for a root at height 0 at frame i.
struct ReachInput {
  std::vector<double> desired;   // root height per frame
  std::vector<V3> hipAtZero[2];  // hip joint with the root at y = 0
  std::vector<V3> ankle[2];
  std::vector<bool> planted[2];  // only planted feet hold the hips down
  bool periodic = false;
  double reachShare = 0.997;  // of the straight leg
  int smoothRadius = 3;
};
std::vector<double> clampRootHeight(const Rig& rig, const ReachInput& in);

// Smooth helpers.
inline double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
inline double smoothstep(double x) {
  x = clamp01(x);
  return x * x * (3 - 2 * x);
}
inline double smootherstep(double x) {
  x = clamp01(x);
  return x * x * x * (x * (6 * x - 15) + 10);
}
inline double hermite(double p0, double m0, double p1, double m1, double s) {
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1;
}
inline V3 hermite(V3 p0, V3 m0, V3 p1, V3 m1, double s) {
  return {hermite(p0.x, m0.x, p1.x, m1.x, s), hermite(p0.y, m0.y, p1.y, m1.y, s), hermite(p0.z, m0.z, p1.z, m1.z, s)};
}
inline double lerpd(double a, double b, double t) { return a + (b - a) * t; }
// Wraps an angle into (-pi, pi].
double wrapAngle(double a);

#pragma once
// Double-precision maths for the generator, in the usual conventions:
// column vectors, Hamilton quaternions, world = parent * local.
//
// The engine's quaternions are the conjugates of these: the engine turns row
// vectors, so an engine quaternion e turns a point the way the Hamilton
// quaternion conj(e) does here, and engine quatMul(a, b) is conj of
// (conj a)(conj b). Convert with toEngine()/fromEngine() at the boundary and
// think in the usual conventions everywhere else.
#include <cmath>

#include "motion/math.h"

struct V3 {
  double x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(double s, V3 a) { return a * s; }
inline V3 operator/(V3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline V3& operator+=(V3& a, V3 b) { return a = a + b; }
inline V3& operator-=(V3& a, V3 b) { return a = a - b; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalized(V3 a) {
  const double l = length(a);
  return l > 0 ? a / l : V3{};
}
inline V3 lerp(V3 a, V3 b, double t) { return a + (b - a) * t; }

struct QD {
  double x = 0, y = 0, z = 0, w = 1;  // vector part, then scalar part
};

inline QD operator*(QD a, QD b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline QD conj(QD q) { return {-q.x, -q.y, -q.z, q.w}; }
inline double dot(QD a, QD b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline QD normalized(QD q) {
  const double l = std::sqrt(dot(q, q));
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}
// Rotation by angle (radians) about axis, right-handed.
inline QD axisAngle(V3 axis, double radians) {
  const V3 n = normalized(axis);
  const double s = std::sin(radians * 0.5);
  return {n.x * s, n.y * s, n.z * s, std::cos(radians * 0.5)};
}
inline V3 rotate(QD q, V3 v) {
  const V3 u{q.x, q.y, q.z};
  const V3 t = 2.0 * cross(u, v);
  return v + q.w * t + cross(u, t);
}
// Shortest rotation taking direction a to direction b.
inline QD rotationBetween(V3 a, V3 b) {
  a = normalized(a);
  b = normalized(b);
  const double d = dot(a, b);
  if (d < -0.999999) {
    V3 axis = cross({1, 0, 0}, a);
    if (length(axis) < 1e-6) axis = cross({0, 1, 0}, a);
    return axisAngle(axis, M_PI);
  }
  const V3 c = cross(a, b);
  return normalized(QD{c.x, c.y, c.z, 1.0 + d});
}
inline QD slerp(QD a, QD b, double t) {
  double d = dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995) {
    return normalized(QD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }
  const double th = std::acos(d);
  const double sa = std::sin((1 - t) * th) / std::sin(th), sb = std::sin(t * th) / std::sin(th);
  return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}
// Angle of the rotation between two unit quaternions, radians.
inline double angleBetween(QD a, QD b) {
  const double d = std::fabs(dot(normalized(a), normalized(b)));
  return 2.0 * std::acos(d > 1.0 ? 1.0 : d);
}

inline Quat toEngine(QD q) {
  return {static_cast<float>(-q.x), static_cast<float>(-q.y), static_cast<float>(-q.z), static_cast<float>(q.w)};
}
inline QD fromEngine(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

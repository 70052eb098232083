#include "motion/math.h"

#include <cmath>
#include <cstdint>

// Each operation reads all of its operands before writing, so that the output
// may alias any input.

void vec4Copy(Vec4& out, const Vec4& v) { out = v; }

void vec4Add(Vec4& out, const Vec4& a, const Vec4& b) { out = {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

void vec4Sub(Vec4& out, const Vec4& a, const Vec4& b) { out = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

void vec3Add(Vec4& out, const Vec4& a, const Vec4& b) { out = {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }

void vec3Sub(Vec4& out, const Vec4& a, const Vec4& b) { out = {a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }

void vec4Scale(Vec4& out, const Vec4& v, float s) { out = {v.x * s, v.y * s, v.z * s, v.w * s}; }

void vec3Scale(Vec4& out, const Vec4& v, float s) { out = {v.x * s, v.y * s, v.z * s, v.w}; }

void vec4Lerp(Vec4& out, const Vec4& a, const Vec4& b, float t) {
  const float u = 1.0f - t;
  out = {a.x * t + b.x * u, a.y * t + b.y * u, a.z * t + b.z * u, a.w * t + b.w * u};
}

void vec3Lerp(Vec4& out, const Vec4& a, const Vec4& b, float t) {
  const float u = 1.0f - t;
  const float x = a.x * t + b.x * u;
  const float y = a.y * t + b.y * u;
  const float z = a.z * t + b.z * u;
  out.x = x;
  out.y = y;
  out.z = z;
}

void vec3Normalize(Vec4& out, const Vec4& v) {
  // Unguarded: every caller passes a vector of non-zero length.
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  out = {v.x / length, v.y / length, v.z / length, v.w};
}

float vec3Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float vec4Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

void vec3Cross(Vec4& out, const Vec4& a, const Vec4& b) {
  out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float vec4Length(const Vec4& v) { return std::sqrt(vec4Dot(v, v)); }

float vec3Distance(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void vec4Origin(Vec4& out) { out = {0.0f, 0.0f, 0.0f, 1.0f}; }

void quatIdentity(Quat& out) { out = {0.0f, 0.0f, 0.0f, 1.0f}; }

void quatCopy(Quat& out, const Quat& q) { out = q; }

void quatNormalize(Quat& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  q = {q.x / length, q.y / length, q.z / length, q.w / length};
}

void quatMul(Quat& out, const Quat& a, const Quat& b) {
  // The cross term is b x a: the product turns by b first, then by a, which
  // is what row-vector matrices compose to.
  const Quat r = {
      a.w * b.x + b.w * a.x + (b.y * a.z - b.z * a.y),
      a.w * b.y + b.w * a.y + (b.z * a.x - b.x * a.z),
      a.w * b.z + b.w * a.z + (b.x * a.y - b.y * a.x),
      a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z),
  };
  out = r;
}

void quatFromAxisAngle(Quat& out, int angle, const Vec4& axis) {
  Vec4 n;
  vec3Normalize(n, axis);
  // Only the low 16 bits count. The arithmetic shift halves toward minus
  // infinity, so an odd angle loses one unit downward.
  const int16_t a16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(angle)));
  const float h = static_cast<float>(a16 >> 1) * ANGLE_TO_RADIANS;
  const float s = std::sin(h);
  out = {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void quatTurn(Quat& q, int angle) {
  static constexpr Vec4 Y_AXIS = {0.0f, 1.0f, 0.0f, 0.0f};
  // Negated in unsigned arithmetic so that no int value overflows; only the
  // low 16 bits reach the rotation.
  const int negated = static_cast<int>(0u - static_cast<unsigned>(angle));
  Quat turn;
  quatFromAxisAngle(turn, negated, Y_AXIS);
  quatMul(q, q, turn);
}

void quatLerp(Quat& out, const Quat& a, const Quat& b, float t) {
  Quat nb = b;
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) nb = {-b.x, -b.y, -b.z, -b.w};
  const float u = 1.0f - t;
  // Not renormalised: a blend of two distant rotations comes out shorter.
  out = {a.x * t + nb.x * u, a.y * t + nb.y * u, a.z * t + nb.z * u, a.w * t + nb.w * u};
}

void quatToMat3(Mat4& m, const Quat& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m.m[0][1] = 2.0f * (x * y - z * w);
  m.m[0][2] = 2.0f * (x * z + y * w);
  m.m[1][0] = 2.0f * (x * y + z * w);
  m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  m.m[1][2] = 2.0f * (y * z - x * w);
  m.m[2][0] = 2.0f * (x * z - y * w);
  m.m[2][1] = 2.0f * (y * z + x * w);
  m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

void quatToMat4(Mat4& m, const Quat& q) {
  quatToMat3(m, q);
  m.m[3][0] = 0.0f;
  m.m[3][1] = 0.0f;
  m.m[3][2] = 0.0f;
  m.m[3][3] = 1.0f;
}

void mat4Identity(Mat4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void mat4Copy(Mat4& out, const Mat4& m) { out = m; }

void mat4TransformPoint(Vec4& out, const Mat4& m, const Vec4& v) {
  // Only the first three elements of each row take part; the result is a
  // point (w = 1) whatever v.w was.
  const Vec4 r = {
      v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
      v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
      v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
      1.0f,
  };
  out = r;
}

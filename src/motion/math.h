#pragma once
// Four-float vectors, quaternions and 4x4 matrices with the engine's
// conventions: rows stored in order, points are row vectors with the
// translation in row 3, quatMul(a, b) turns by b first and then by a,
// 65536 angle units per turn, engine y points down.
//
// Every operation writes through its first argument; the output may alias
// any input.

struct Vec4 {
  float x, y, z, w;
};

struct Quat {
  float x, y, z, w;
};

struct Mat4 {
  float m[4][4];
};

// One angle unit in radians, and its inverse, as the engine's constants.
constexpr float ANGLE_TO_RADIANS = 9.58738e-5f;
constexpr float RADIANS_TO_ANGLE = 10430.378f;

void vec4Copy(Vec4& out, const Vec4& v);
void vec4Add(Vec4& out, const Vec4& a, const Vec4& b);
void vec4Sub(Vec4& out, const Vec4& a, const Vec4& b);
void vec3Add(Vec4& out, const Vec4& a, const Vec4& b);
void vec3Sub(Vec4& out, const Vec4& a, const Vec4& b);
void vec4Scale(Vec4& out, const Vec4& v, float s);
void vec3Scale(Vec4& out, const Vec4& v, float s);
void vec4Lerp(Vec4& out, const Vec4& a, const Vec4& b, float t);
void vec3Lerp(Vec4& out, const Vec4& a, const Vec4& b, float t);
void vec3Normalize(Vec4& out, const Vec4& v);
float vec3Dot(const Vec4& a, const Vec4& b);
float vec4Dot(const Vec4& a, const Vec4& b);
void vec3Cross(Vec4& out, const Vec4& a, const Vec4& b);
float vec4Length(const Vec4& v);
float vec3Distance(const Vec4& a, const Vec4& b);
void vec4Origin(Vec4& out);

void quatIdentity(Quat& out);
void quatCopy(Quat& out, const Quat& q);
void quatNormalize(Quat& q);
void quatMul(Quat& out, const Quat& a, const Quat& b);
void quatFromAxisAngle(Quat& out, int angle, const Vec4& axis);
void quatTurn(Quat& q, int angle);
void quatLerp(Quat& out, const Quat& a, const Quat& b, float t);
void quatToMat3(Mat4& m, const Quat& q);
void quatToMat4(Mat4& m, const Quat& q);

void mat4Identity(Mat4& m);
void mat4Copy(Mat4& out, const Mat4& m);
void mat4TransformPoint(Vec4& out, const Mat4& m, const Vec4& v);

#pragma once
// Near-comparisons of vectors and quaternions for EXPECT_TRUE / ASSERT_TRUE:
//   EXPECT_TRUE(vecNear(out, {0, -0.8f, 2.56f, 1}, 1e-6f));
// Each component must lie within eps of the wanted one, as EXPECT_NEAR
// counts it (0 asks for equality); a failure shows both values whole and the
// component that is off.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/math.h"

namespace math_expect {

inline ::testing::AssertionResult componentsNear(const float* got, const float* want, int count, float eps) {
  static const char NAMES[] = "xyzw";
  for (int i = 0; i < count; ++i) {
    const double off = std::fabs(static_cast<double>(got[i]) - static_cast<double>(want[i]));
    if (off <= eps) continue;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got (";
    for (int k = 0; k < count; ++k) failure << (k ? ", " : "") << got[k];
    failure << "), want (";
    for (int k = 0; k < count; ++k) failure << (k ? ", " : "") << want[k];
    return failure << "): " << NAMES[i] << " is off by " << off << ", more than " << eps;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace math_expect

constexpr float MATH_EPS = 1e-5f;

inline ::testing::AssertionResult vecNear(const Vec4& got, const Vec4& want, float eps = MATH_EPS) {
  const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
  return math_expect::componentsNear(g, w, 4, eps);
}

// x, y and z only, for points whose w is not the question.
inline ::testing::AssertionResult vec3Near(const Vec4& got, const Vec4& want, float eps = MATH_EPS) {
  const float g[3] = {got.x, got.y, got.z}, w[3] = {want.x, want.y, want.z};
  return math_expect::componentsNear(g, w, 3, eps);
}

inline ::testing::AssertionResult quatNear(const Quat& got, const Quat& want, float eps = MATH_EPS) {
  const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
  return math_expect::componentsNear(g, w, 4, eps);
}

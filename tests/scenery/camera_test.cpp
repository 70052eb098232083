#include "scenery/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/math_expect.h"

namespace {

// The camera as the process starts: cameraState is constant-initialised, so
// this copy is taken before any test can move it.
const CameraState AT_START = cameraState;

class Camera : public ::testing::Test {
 protected:
  // Whatever ran before, each test starts from the process's own camera.
  void SetUp() override { cameraState = AT_START; }
};

TEST_F(Camera, GoalStartsAtZeroAndResetLeavesIt) {
  EXPECT_TRUE(vecNear(cameraState.goalEye, {0, 0, 0, 0}, 0.0f));
  cameraState.goalEye = {1, 2, 3, 4};
  cameraState.eye = {9, 9, 9, 9};
  cameraState.target = {9, 9, 9, 9};
  resetCamera();
  EXPECT_TRUE(vecNear(cameraState.eye, {0.0f, -0.8f, 2.56f, 1.0f}, 0.0f));
  EXPECT_TRUE(vecNear(cameraState.target, {0.0f, -0.8f, 0.0f, 1.0f}, 0.0f));
  EXPECT_TRUE(vecNear(cameraState.goalEye, {1, 2, 3, 4}, 0.0f));
}

TEST_F(Camera, HeadsForTheOriginUntilTheCharacterLeavesTheBand) {
  resetCamera();
  cameraState.goalEye = {0, 0, 0, 0};
  const Vec4 p = {0.0f, 0.0f, 0.0f, 1.0f};  // 2.68 from the eye: inside the band
  updateCamera(p);
  EXPECT_TRUE(vecNear(cameraState.goalEye, {0, 0, 0, 0}, 0.0f));
  EXPECT_NEAR(cameraState.eye.z, 2.56f * 0.9f, 1e-6f);
  EXPECT_NEAR(cameraState.eye.x, 0.0f, 1e-6f);
}

class CameraStep : public ::testing::Test {
 protected:
  // Eye at (0, -1, 0); the goal's xyz sentinel shows whether a new one is set.
  void SetUp() override {
    cameraState.eye = {0.0f, -1.0f, 0.0f, 1.0f};
    cameraState.target = {0.0f, -1.0f, 0.0f, 1.0f};
    cameraState.goalEye = SENTINEL;
  }
  static constexpr Vec4 SENTINEL = {0.25f, -1.0f, 0.5f, 0.0f};
};

TEST_F(CameraStep, NewGoalOnlyOutsideTheBand) {
  struct Case {
    float d;  // character along +z from the eye, same height
    bool newGoal;
    float goalZ;
  };
  const Case cases[] = {
      {2.56f, false, 0},    {15.36f, false, 0},  // band edges included
      {5.0f, false, 0},     {20.0f, true, 20.0f * 0.232f},
      {1.0f, true, -1.56f},  // behind the eye, 2.56 from the character
      {2.5f, true, -0.06f}, {15.4f, true, 0.04f},
      {0.0f, false, 0},  // at the eye: no direction, the goal stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetUp();
    const Vec4 p = {0.0f, -1.0f, c.d, 1.0f};
    updateCamera(p);
    const Vec4& g = cameraState.goalEye;
    if (c.newGoal) {
      EXPECT_TRUE(vecNear(g, {0.0f, -1.0f, c.goalZ, 1.0f}));  // fourth component of the eye
      const float fromCharacter = std::fabs(c.d - g.z);
      EXPECT_NEAR(fromCharacter, c.d > 15.36f ? 15.36f : 2.56f, 1e-5f);
    } else {
      EXPECT_TRUE(vecNear(g, SENTINEL, 0.0f));
    }
    EXPECT_TRUE(std::isfinite(cameraState.eye.x) && std::isfinite(cameraState.eye.y) &&
                std::isfinite(cameraState.eye.z));
  }
}

TEST_F(CameraStep, GoalLiesOnTheLineInEveryDirection) {
  const Vec4 ps[] = {{12.0f, -5.0f, 16.0f, 1.0f}, {-0.3f, 0.4f, 0.5f, 1.0f}, {0.0f, -25.0f, 0.0f, 0.0f}};
  for (const Vec4& p : ps) {
    SetUp();
    updateCamera(p);
    const Vec4& g = cameraState.goalEye;
    const float d = std::sqrt(p.x * p.x + (p.y + 1) * (p.y + 1) + p.z * p.z);
    const float want = d > 15.36f ? 15.36f : 2.56f;
    const float gd = std::sqrt((p.x - g.x) * (p.x - g.x) + (p.y - g.y) * (p.y - g.y) + (p.z - g.z) * (p.z - g.z));
    EXPECT_NEAR(gd, want, 1e-4f);
    // on the line: goal - eye parallel to p - eye
    const float cx = (g.y + 1) * p.z - g.z * (p.y + 1);
    const float cz = g.x * (p.y + 1) - (g.y + 1) * p.x;
    EXPECT_NEAR(cx, 0.0f, 1e-4f);
    EXPECT_NEAR(cz, 0.0f, 1e-4f);
    EXPECT_EQ(g.w, 1.0f);
  }
}

TEST_F(CameraStep, EyeHeightAndEasing) {
  struct Case {
    float d;
    float height;  // step 3, before easing
  };
  const Case cases[] = {{5.0f, -1.0f}, {3.84f, -1.0f}, {3.0f, -1.42f}, {2.56f, -1.64f}, {1.0f, -2.42f}, {0.0f, -2.92f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SetUp();
    cameraState.eye.w = 0.5f;  // carried, never computed
    const Vec4 p = {c.d, -1.0f, 0.0f, 1.0f};
    updateCamera(p);
    const Vec4& g = cameraState.goalEye;
    EXPECT_NEAR(cameraState.eye.y, 0.9f * c.height + 0.1f * g.y, 1e-5f);
    EXPECT_NEAR(cameraState.eye.x, 0.1f * g.x, 1e-5f);
    EXPECT_NEAR(cameraState.eye.z, 0.1f * g.z, 1e-5f);
    EXPECT_EQ(cameraState.eye.w, 0.5f);
  }
}

TEST_F(CameraStep, TargetShareFallsOffWithDistanceFromTheEye) {
  struct Case {
    float e;      // target's distance from the eye
    float share;  // 0.3 t^4, rounded
  };
  const Case cases[] = {{0.0f, 0.3f},   {2.56f, 0.1447f},  {3.84f, 0.0949f}, {7.68f, 0.01875f},
                        {15.36f, 0.0f}, {20.0f, 0.00248f}, {30.72f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    SetUp();
    // goal at the eye and the character inside the band: the eye stays put
    cameraState.goalEye = cameraState.eye;
    cameraState.target = {0.0f, -1.0f, -c.e, 0.25f};
    const Vec4 p = {5.0f, -1.0f, 0.0f, 1.0f};
    updateCamera(p);
    EXPECT_TRUE(vecNear(cameraState.eye, {0.0f, -1.0f, 0.0f, 1.0f}, 0.0f));
    const float t = std::fmin((15.36f - c.e) * 0.0651041716f, 1.0f);
    const float share = 0.3f * t * t * t * t;
    EXPECT_NEAR(share, c.share, 1e-4f);
    EXPECT_TRUE(vecNear(cameraState.target, {share * 5.0f, -1.0f, -c.e + share * c.e, 0.25f}, 1e-5f));
  }
}

TEST_F(CameraStep, TargetAtTheFarLimitStaysExactly) {
  cameraState.goalEye = cameraState.eye;
  cameraState.target = {0.0f, -1.0f, 15.36f, 1.0f};
  updateCamera({5.0f, -1.0f, 0.0f, 1.0f});
  EXPECT_TRUE(vecNear(cameraState.target, {0.0f, -1.0f, 15.36f, 1.0f}, 0.0f));
}

TEST_F(CameraStep, SettlesAtTheBandEdge) {
  // a character standing 30 units away: the eye closes in to 15.36; the
  // target slows as it draws away from the eye and stays short of 15.36
  // from it, on the way to the character
  const Vec4 p = {0.0f, -1.0f, 30.0f, 1.0f};
  for (int k = 0; k < 400; ++k) updateCamera(p);
  EXPECT_NEAR(vec3Distance(cameraState.eye, p), 15.36f, 1e-3f);
  EXPECT_NEAR(cameraState.eye.y, -1.0f, 1e-4f);
  const float e = vec3Distance(cameraState.target, cameraState.eye);
  EXPECT_GT(e, 10.0f);
  EXPECT_LT(e, 15.36f);
  EXPECT_NEAR(cameraState.target.x, 0.0f, 1e-5f);
  EXPECT_GT(cameraState.target.z, cameraState.eye.z);
}

}  // namespace

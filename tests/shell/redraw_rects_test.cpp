// Where the moving layers can touch pixels, and how a tick's rectangles
// are grouped: a rectangle too small leaves stale pixels on the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "shell/redraw_rects.h"

// Found by argument lookup, so beside PixelRect's namespace.
bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  return out << "[" << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1 << ")";
}

namespace {

// Column-major, as GL keeps them.
void identity(float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The perspective gluPerspective makes, and a modelview that only moves
// the scene away from the eye by distance.
void perspective(float m[16], double fovy, double aspect, double zNear, double zFar) {
  identity(m);
  const double f = 1.0 / std::tan(fovy * 3.14159265358979 / 360.0);
  m[0] = static_cast<float>(f / aspect);
  m[5] = static_cast<float>(f);
  m[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
  m[11] = -1.0f;
  m[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
  m[15] = 0.0f;
}

void awayBy(float m[16], float distance) {
  identity(m);
  m[14] = -distance;
}

TEST(RedrawRects, ProjectedRectHoldsEveryCornerWithItsMargin) {
  float projection[16], modelview[16];
  perspective(projection, 30.0, 320.0 / 240.0, 1.0, 65535.0);
  // At this distance one unit on z = 0 is one pixel.
  const float d = static_cast<float>(120.0 / std::tan(0.2617994));
  awayBy(modelview, d);
  // Engine y points down: y = -10.5 is 10.5 pixels above the centre.
  // Corners between pixel edges keep rounding out of the way.
  const Vec4 points[] = {{-20.5f, -10.5f, 0.0f, 1.0f}, {30.5f, 50.5f, 0.0f, 1.0f}};
  const PixelRect r = projectedRect(points, 2, modelview, projection, 320, 240);
  EXPECT_EQ(r, (PixelRect{139 - RECT_MARGIN, 69 - RECT_MARGIN, 191 + RECT_MARGIN, 131 + RECT_MARGIN}));
}

TEST(RedrawRects, ProjectedRectIsTheWholeWindowNearOrBehindTheEye) {
  float projection[16], modelview[16];
  perspective(projection, 30.0, 1.0, 1.0, 65535.0);
  awayBy(modelview, 5.0f);
  struct Case {
    const char* what;
    float z;
  } cases[] = {{"behind the eye", 6.0f}, {"at the eye", 5.0f}, {"before the near plane", 4.5f}};
  for (const Case& c : cases) {
    const Vec4 points[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, c.z, 1.0f}};
    EXPECT_EQ(projectedRect(points, 2, modelview, projection, 100, 80), (PixelRect{0, 0, 100, 80})) << c.what;
  }
  const Vec4 notANumber[] = {{std::nanf(""), 0.0f, 0.0f, 1.0f}};
  EXPECT_EQ(projectedRect(notANumber, 1, modelview, projection, 100, 80), (PixelRect{0, 0, 100, 80}));
  EXPECT_TRUE(isEmptyRect(projectedRect(notANumber, 0, modelview, projection, 100, 80)));
}

TEST(RedrawRects, PixelViewRectFollowsTheWindowCentre) {
  struct Case {
    RectF screen;
    int width, height;
    PixelRect expected;
  } cases[] = {
      // 256 x 122 at the top left of a 640 x 480 window (y measured down).
      {{-320.0f, -240.0f, 256.0f, 122.0f}, 640, 480, {0 - 2, 358 - 2, 256 + 2, 480 + 2}},
      // Odd sizes put the centre between pixels.
      {{-10.0f, -5.0f, 20.0f, 10.0f}, 331, 187, {155 - 2, 88 - 2, 176 + 2, 99 + 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelViewRect(c.screen, c.width, c.height), c.expected);
}

TEST(RedrawRects, TurnedRectCountsRowsFromTheTop) {
  EXPECT_EQ(turnedRect(PixelRect{3, 10, 7, 30}, 100), (PixelRect{3, 70, 7, 90}));
}

TEST(RedrawRects, PlanClipsDropsAndJoinsOnlyWhereItSaves) {
  struct Case {
    const char* what;
    PixelRect in[MAX_REDRAW_RECTS];
    int count;
    PixelRect out[MAX_REDRAW_RECTS];
    int expected;
  } cases[] = {
      {"clipped to the window", {{-5, -5, 10, 10}}, 1, {{0, 0, 10, 10}}, 1},
      {"empty and outside dropped", {{5, 5, 5, 9}, {200, 0, 300, 10}, {1, 1, 2, 2}}, 3, {{1, 1, 2, 2}}, 1},
      {"the same twice drawn once", {{10, 10, 50, 50}, {10, 10, 50, 50}}, 2, {{10, 10, 50, 50}}, 1},
      {"one inside another", {{10, 10, 50, 50}, {20, 20, 30, 30}}, 2, {{10, 10, 50, 50}}, 1},
      {"a small step joined", {{10, 10, 50, 50}, {12, 10, 52, 50}}, 2, {{10, 10, 52, 50}}, 1},
      {"far apart kept apart", {{0, 0, 10, 10}, {80, 80, 90, 90}}, 2, {{0, 0, 10, 10}, {80, 80, 90, 90}}, 2},
      {"a chain joined through",
       {{0, 0, 20, 20}, {60, 60, 90, 90}, {1, 1, 20, 21}, {62, 60, 90, 92}},
       4,
       {{0, 0, 20, 21}, {60, 60, 90, 92}},
       2},
  };
  for (const Case& c : cases) {
    PixelRect out[MAX_REDRAW_RECTS];
    const int n = planRedraw(c.in, c.count, 100, 100, out);
    ASSERT_EQ(n, c.expected) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], c.out[i]) << c.what << " #" << i;
  }
}

TEST(RedrawRects, PlanCoversEveryPixelItWasGiven) {
  // Overlapping rectangles of every kind: each given pixel inside the
  // window must be in some planned rectangle.
  const PixelRect in[] = {{-3, 4, 30, 40}, {25, 35, 60, 70}, {5, 50, 9, 99}, {90, 90, 130, 130}};
  PixelRect out[MAX_REDRAW_RECTS];
  const int n = planRedraw(in, 4, 100, 100, out);
  for (const PixelRect& r : in)
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        if (x < 0 || y < 0 || x >= 100 || y >= 100) continue;
        bool covered = false;
        for (int i = 0; i < n; ++i)
          covered = covered || (x >= out[i].x0 && x < out[i].x1 && y >= out[i].y0 && y < out[i].y1);
        ASSERT_TRUE(covered) << x << "," << y;
      }
}

TEST(RedrawRects, RectsMeetOnlyWhereTheyShareAPixel) {
  const PixelRect a = {0, 0, 10, 10};
  EXPECT_TRUE(rectsMeet(a, PixelRect{9, 9, 20, 20}));
  EXPECT_FALSE(rectsMeet(a, PixelRect{10, 0, 20, 10}));
  EXPECT_FALSE(rectsMeet(a, PixelRect{0, 0, 0, 0}));
}

}  // namespace

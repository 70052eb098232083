// The resampling that scales the dialog's logo to the dialog's DPI.
#include "platform/win32/picture_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t channel(uint32_t p, int c) { return (p >> (16 - 8 * c)) & 0xff; }

TEST(PictureScale, AFlatPictureStaysFlatAtEverySize) {
  const std::vector<uint32_t> flat(120 * 80, 0x3a7fc4);
  const struct {
    int width, height;
  } sizes[] = {{120, 80}, {180, 120}, {240, 160}, {300, 200}, {60, 40}, {7, 3}, {1, 1}};
  for (const auto& s : sizes) {
    const std::vector<uint32_t> out = scalePicture(flat, 120, 80, s.width, s.height);
    ASSERT_EQ(out.size(), static_cast<size_t>(s.width) * s.height) << s.width;
    for (uint32_t p : out) ASSERT_EQ(p, 0x3a7fc4u) << s.width << " x " << s.height;
  }
}

TEST(PictureScale, AnEdgeStaysInPlaceSmoothWithoutOvershootingMuch) {
  // Black on the left half, white on the right, doubled.
  std::vector<uint32_t> edge(8 * 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) edge[y * 8 + x] = x < 4 ? 0x000000 : 0xffffff;
  const std::vector<uint32_t> out = scalePicture(edge, 8, 2, 16, 4);
  ASSERT_EQ(out.size(), 64u);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(channel(out[y * 16 + 0], 0), 0u);
    EXPECT_EQ(channel(out[y * 16 + 15], 0), 255u);
    // Dark up to the middle, light after it; a step or two of grey.
    EXPECT_LT(channel(out[y * 16 + 6], 1), 40u);
    EXPECT_GT(channel(out[y * 16 + 9], 1), 215u);
    int grey = 0;
    for (int x = 0; x < 16; ++x) grey += channel(out[y * 16 + x], 2) > 10 && channel(out[y * 16 + x], 2) < 245;
    EXPECT_GE(grey, 1);
    EXPECT_LE(grey, 4);
  }
}

TEST(PictureScale, ShrinkingAveragesInsteadOfDroppingPixels) {
  // One-pixel stripes: a point sampler keeps one colour, a filter greys.
  std::vector<uint32_t> stripes(16 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) stripes[y * 16 + x] = x % 2 ? 0xffffff : 0x000000;
  const std::vector<uint32_t> out = scalePicture(stripes, 16, 4, 8, 2);
  ASSERT_EQ(out.size(), 16u);
  for (uint32_t p : out) {
    EXPECT_GT(channel(p, 0), 90u);
    EXPECT_LT(channel(p, 0), 165u);
  }
}

TEST(PictureScale, BadSizesGiveNothing) {
  const struct {
    size_t pixels;
    int width, height, toWidth, toHeight;
  } bad[] = {{4, 2, 2, 0, 4}, {4, 2, 2, 4, -1}, {4, 0, 2, 4, 4}, {4, 3, 2, 4, 4}, {0, 2, 2, 4, 4}};
  for (const auto& b : bad)
    EXPECT_TRUE(
        scalePicture(std::vector<uint32_t>(b.pixels, 0xffffff), b.width, b.height, b.toWidth, b.toHeight).empty())
        << b.pixels << " pixels, " << b.width << "x" << b.height << " to " << b.toWidth << "x" << b.toHeight;
}

TEST(PictureScale, LengthsFollowTheDpi) {
  const struct {
    int length, dpi, expected;
  } rows[] = {{120, 96, 120}, {120, 120, 150}, {120, 144, 180}, {80, 144, 120}, {120, 192, 240},
              {80, 168, 140}, {120, 0, 120},   {120, -5, 120},  {1, 144, 2}};
  for (const auto& r : rows) EXPECT_EQ(scaleForDpi(r.length, r.dpi), r.expected) << r.length << " at " << r.dpi;
}

}  // namespace

#include "platform/web/mipmaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Mipmaps, PackRowsDropsTheAlignmentPadding) {
  // Two RGB rows of two pixels: 6 bytes each, padded to 8 at alignment 4.
  const unsigned char padded[] = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12};
  Bytes out;
  ASSERT_TRUE(packRows(padded, 2, 2, 3, 4, &out));
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  ASSERT_TRUE(packRows(padded, 2, 2, 3, 2, &out));  // 6 is already even: no padding
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10}));
  ASSERT_TRUE(packRows(padded, 1, 3, 1, 1, &out));
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(Mipmaps, PackRowsRefusesWhatGlRefuses) {
  const unsigned char pixels[16] = {};
  Bytes out;
  EXPECT_FALSE(packRows(pixels, 2, 2, 3, 3, &out));  // alignment 3
  EXPECT_FALSE(packRows(pixels, 0, 2, 3, 4, &out));
  EXPECT_FALSE(packRows(pixels, 2, 2, 5, 4, &out));
  EXPECT_FALSE(packRows(nullptr, 2, 2, 3, 4, &out));
}

TEST(Mipmaps, HalvingTakesTheRoundedMeanOfWhatEachPixelCovers) {
  struct Case {
    const char* what;
    int width, height, channels;
    Bytes in, out;
  };
  const Case cases[] = {
      {"2x2 grey, rounded half up", 2, 2, 1, {0, 1, 1, 0}, {1}},
      {"2x2 grey, rounded down", 2, 2, 1, {0, 0, 1, 0}, {0}},
      {"4x2 RGB",
       4,
       2,
       3,
       {10, 0, 255, 20, 0, 255, 0, 0, 0, 255, 255, 255,  //
        30, 4, 255, 40, 4, 255, 0, 0, 0, 255, 255, 255},
       {25, 2, 255, 128, 128, 128}},
      {"a side of 1 stays 1", 4, 1, 1, {0, 10, 100, 201}, {5, 151}},
      {"the other side of 1", 1, 2, 2, {0, 255, 3, 0}, {2, 128}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_TRUE(halvePicture(c.in, c.width, c.height, c.channels, &out)) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(Mipmaps, HalvingEndsAtOnePixelAndNeedsTheRightSize) {
  Bytes out;
  EXPECT_FALSE(halvePicture(Bytes{7, 7, 7}, 1, 1, 3, &out));
  EXPECT_FALSE(halvePicture(Bytes{1, 2, 3}, 2, 2, 1, &out));
  // A whole chain: 8x2 down to 1x1 in four steps.
  Bytes level(8 * 2 * 4, 200);
  int w = 8, h = 2, steps = 0;
  while (halvePicture(level, w, h, 4, &out)) {
    level.swap(out);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(w * h, 1);
  EXPECT_EQ(level, (Bytes{200, 200, 200, 200}));
}

TEST(Mipmaps, PowersOfTwo) {
  for (int n : {1, 2, 4, 512, 1 << 30}) EXPECT_TRUE(isPowerOfTwo(n)) << n;
  for (int n : {0, -4, 3, 6, 513}) EXPECT_FALSE(isPowerOfTwo(n)) << n;
}

}  // namespace

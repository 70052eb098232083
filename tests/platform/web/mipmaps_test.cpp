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

}  // namespace

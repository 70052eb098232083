/*
 * Checks picture halving and the mipmap chains built from it. Small hand-computed pictures first
 * fix the rounding and the refusals of halvePicture; the chain test then leans on that function,
 * recomputing each lower level from the one above and comparing the bytes. Pictures hold
 * interleaved channels, width times height times channels bytes in all. A side that is not a power
 * of two still gives a chain, of level 0 alone, which isCompleteChain rejects.
 */
#include "base/mipmaps.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Mipmaps, HalvingTakesTheRoundedMeanOfWhatEachPixelCovers) {
  struct Case {
    const char* what;
    int width, height, channels;
    Bytes in, out;
  };
  // Four pixels are averaged with halves going up, two with halves going down: 0+1+1+0 over 4 is
  // 0.5 and gives 1, while 100+201 over 2 is 150.5 and gives 150.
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
      {"a side of 1 stays 1, the mean of two rounded down", 4, 1, 1, {0, 10, 100, 201}, {5, 150}},
      {"the other side of 1", 1, 2, 2, {0, 255, 3, 0}, {1, 127}},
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
    // The halved picture becomes the next input and the old buffer the next output, so
    // halvePicture has to set the output's size itself.
    level.swap(out);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++steps;
  }
  // 8x2 goes to 4x1, 2x1 and 1x1; the call on 1x1 returns false and ends the loop.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(w * h, 1);
  EXPECT_EQ(level, (Bytes{200, 200, 200, 200}));
}

TEST(Mipmaps, PowersOfTwo) {
  for (int n : {1, 2, 4, 512, 1 << 30}) EXPECT_TRUE(isPowerOfTwo(n)) << n;
  for (int n : {0, -4, 3, 6, 513}) EXPECT_FALSE(isPowerOfTwo(n)) << n;
}

TEST(Mipmaps, ChainHalvesDownToOnePixel) {
  struct Case {
    const char* what;
    int width, height, channels;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {"square RGB", 4, 4, 3, {{4, 4}, {2, 2}, {1, 1}}},
      {"wide RGBA", 8, 2, 4, {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
      {"tall grey", 1, 4, 1, {{1, 4}, {1, 2}, {1, 1}}},
      {"one pixel", 1, 1, 3, {{1, 1}}},
      {"not a power of two: level 0 alone", 6, 4, 3, {{6, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pixels(static_cast<size_t>(c.width) * c.height * c.channels);
    // 37 is odd, so byte values repeat only after 256 bytes; the largest picture here has 72, and
    // a misplaced pixel or channel shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
    const Bytes original = pixels;
    MipmapChain chain;
    ASSERT_TRUE(buildMipmapChain(&chain, std::move(pixels), c.width, c.height, c.channels));
    EXPECT_EQ(chain.channels, c.channels);
    ASSERT_EQ(chain.levels.size(), c.sizes.size());
    EXPECT_EQ(chain.levels[0].pixels, original);
    for (size_t n = 0; n < c.sizes.size(); ++n) {
      const MipmapLevel& level = chain.levels[n];
      EXPECT_EQ(level.width, c.sizes[n].first) << n;
      EXPECT_EQ(level.height, c.sizes[n].second) << n;
      EXPECT_EQ(level.pixels.size(), static_cast<size_t>(level.width) * level.height * c.channels) << n;
      if (n > 0) {
        Bytes expected;
        const MipmapLevel& above = chain.levels[n - 1];
        ASSERT_TRUE(halvePicture(above.pixels, above.width, above.height, c.channels, &expected));
        EXPECT_EQ(level.pixels, expected) << n;
      }
    }
    EXPECT_EQ(isCompleteChain(chain), isPowerOfTwo(c.width) && isPowerOfTwo(c.height));
  }
}

TEST(Mipmaps, ChainRefusesPixelsOfAnotherSize) {
  MipmapChain chain;
  chain.channels = 3;
  chain.levels.resize(2);
  EXPECT_FALSE(buildMipmapChain(&chain, Bytes(4 * 4 * 3 - 1), 4, 4, 3));
  EXPECT_TRUE(chain.levels.empty());  // what was there before is gone
  EXPECT_FALSE(isCompleteChain(chain));
  // Zero bytes do match 0x0, and 20 bytes match 4x1 with 5 channels, so these two are refused for
  // the sides and the channel count, not for the length.
  EXPECT_FALSE(buildMipmapChain(&chain, Bytes(0), 0, 0, 3));
  EXPECT_FALSE(buildMipmapChain(&chain, Bytes(4 * 5), 4, 1, 5));
}

}  // namespace

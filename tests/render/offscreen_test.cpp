#include <gtest/gtest.h>
#include "base/gl.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/headless/image_io.h"
#include "platform/headless/offscreen.h"

namespace {

// The mask can only be read by setting one, so it is 0 for a moment and then put back.
mode_t currentUmask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("orvae_offscreen_") + name)).string();
}

TEST(Offscreen, OpensWithDepthAndReadsTopRowFirst) {
  OffscreenGl gl;
  std::string why;
  ASSERT_TRUE(gl.open(32, 16, &why)) << why;
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(depth, 16);

  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Paint the top half red with a scissored clear.
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so y 8 to 15 is the upper half, which readRgba must return
  // first.
  glScissor(0, 8, 32, 8);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const std::vector<unsigned char> px = gl.readRgba();
  ASSERT_EQ(px.size(), 32u * 16u * 4u);
  EXPECT_EQ(px[0], 255);  // row 0 is the top: red
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[(15 * 32) * 4 + 2], 255);  // bottom row: blue
}

// A sheet cell is drawn in the bottom-left corner of a larger surface: the
// grab is that corner alone, top row first, every pixel opaque.
TEST(Offscreen, GrabOpaqueTakesTheBottomLeftCornerOpaque) {
  OffscreenGl gl;
  std::string why;
  ASSERT_TRUE(gl.open(8, 6, &why)) << why;
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 3, 2);  // the 3x2 corner: red, its top row green
  glClearColor(1, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 1, 3, 1);
  glClearColor(0, 1, 0, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const Image corner = grabOpaque(gl, 3, 2);
  ASSERT_EQ(corner.width, 3);
  ASSERT_EQ(corner.height, 2);
  ASSERT_EQ(corner.rgba.size(), 3u * 2u * 4u);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(corner.rgba[x * 4 + 1], 255) << "top row green at " << x;
    EXPECT_EQ(corner.rgba[(3 + x) * 4 + 0], 255) << "bottom row red at " << x;
    EXPECT_EQ(corner.rgba[(3 + x) * 4 + 2], 0) << "no blue from outside the corner at " << x;
  }
  for (size_t i = 3; i < corner.rgba.size(); i += 4) EXPECT_EQ(corner.rgba[i], 255);

  const Image whole = grabOpaque(gl, 8, 6);
  std::vector<unsigned char> expected = gl.readRgba();
  for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
  EXPECT_EQ(whole.rgba, expected);
}

TEST(Offscreen, RejectsAbsurdSizesWithAReason) {
  OffscreenGl gl;
  std::string why;
  EXPECT_FALSE(gl.open(0, 10, &why));
  EXPECT_NE(why.find("size"), std::string::npos);
  EXPECT_FALSE(gl.isOpen());
}

TEST(Offscreen, ReopensInOneProcess) {
  for (int i = 0; i < 3; ++i) {
    OffscreenGl gl;
    std::string why;
    ASSERT_TRUE(gl.open(8, 8, &why)) << why;
  }
}

TEST(ImageIo, PngRoundTripKeepsEveryPixel) {
  Image image = makeImage(5, 3, 10, 20, 30);
  // Pixel 7 is column 2 of row 1. Its alpha of 128 shows that transparency survives as well.
  image.rgba[4 * 7 + 1] = 200;
  image.rgba[4 * 7 + 3] = 128;
  std::string why;
  const std::string path = tempPath("round.png");
  ASSERT_TRUE(writePng(path, image, &why)) << why;
  Image back;
  ASSERT_TRUE(readPng(path, &back, &why)) << why;
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgba, image.rgba);
  std::remove(path.c_str());
}

TEST(ImageIo, BlitClipsAtEveryEdgeAndShrinkAverages) {
  Image dst = makeImage(4, 4, 0, 0, 0);
  const Image src = makeImage(3, 3, 255, 255, 255);
  // At x -1 and y 2 only columns 0 to 1 of rows 2 to 3 are covered.
  blit(dst, src, -1, 2);  // hangs over the left and bottom edges
  EXPECT_EQ(dst.rgba[(2 * 4 + 0) * 4], 255);
  EXPECT_EQ(dst.rgba[(3 * 4 + 1) * 4], 255);
  EXPECT_EQ(dst.rgba[(3 * 4 + 2) * 4], 0);
  EXPECT_EQ(dst.rgba[(1 * 4 + 0) * 4], 0);

  Image checker = makeImage(2, 2, 0, 0, 0);
  // Red is 255 in two of four pixels; the mean of 127.5 must round up to 128.
  checker.rgba[0] = checker.rgba[12] = 255;
  const Image half = shrink(checker, 2);
  ASSERT_EQ(half.width, 1);
  EXPECT_EQ(half.rgba[0], 128);
}

TEST(ImageIo, GifAcceptsFramesOfItsSizeOnly) {
  const std::string path = tempPath("anim.gif");
  GifWriter gif;
  std::string why;
  ASSERT_TRUE(gif.open(path, 8, 8, 4, &why)) << why;
  EXPECT_TRUE(gif.addFrame(makeImage(8, 8, 0, 0, 0)));
  EXPECT_TRUE(gif.addFrame(makeImage(8, 8, 200, 120, 40)));
  // A refused frame must not spoil the file: close still succeeds below.
  EXPECT_FALSE(gif.addFrame(makeImage(4, 8, 0, 0, 0)));
  EXPECT_TRUE(gif.close());
  EXPECT_GT(std::filesystem::file_size(path), 20u);
  // Readable by others like any file the user writes (umask permitting).
  const auto perms = std::filesystem::status(path).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
  // With a umask of 022 the mode is 0644 and the group may read; with 077 it is 0600 and may not.
  EXPECT_EQ(perms & std::filesystem::perms::group_read,
            (std::filesystem::perms(0666 & ~currentUmask()) & std::filesystem::perms::group_read));
  std::remove(path.c_str());
}

}  // namespace

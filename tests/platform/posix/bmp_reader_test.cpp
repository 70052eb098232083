#include "platform/posix/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xff;
  b[at + 1] = v >> 8;
}
void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A BMP file built field by field: headers, an optional palette, then the
// pixel bytes exactly as given.
struct BmpSpec {
  int32_t width = 0, height = 0;
  uint16_t bits = 8;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  Bytes pixels;
};

Bytes build(const BmpSpec& s) {
  const size_t offset = 14 + 40 + s.palette.size() * 4;
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(offset + s.pixels.size()));
  put32(b, 10, static_cast<uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(s.width));
  put32(b, 22, static_cast<uint32_t>(s.height));
  put16(b, 26, 1);
  put16(b, 28, s.bits);
  put32(b, 30, s.compression);
  put32(b, 34, s.compression == 1 ? static_cast<uint32_t>(s.pixels.size()) : 0);
  put32(b, 46, static_cast<uint32_t>(s.palette.size()));
  for (size_t i = 0; i < s.palette.size(); ++i) put32(b, 54 + i * 4, s.palette[i]);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

const std::vector<uint32_t> kPalette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

// Reference picture 3 x 2, top row first, as palette indices.
const int kW = 3, kH = 2;
const unsigned char kIdx[kH][kW] = {{1, 2, 3}, {4, 0, 1}};

std::vector<unsigned char> expectedRgb() {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t c = kPalette[kIdx[y][x]];
      rgb.push_back((c >> 16) & 0xff);
      rgb.push_back((c >> 8) & 0xff);
      rgb.push_back(c & 0xff);
    }
  return rgb;
}

Bytes rows8(bool topDown) {
  Bytes p;
  for (int r = 0; r < kH; ++r) {
    const int y = topDown ? r : kH - 1 - r;
    for (int x = 0; x < kW; ++x) p.push_back(kIdx[y][x]);
    p.push_back(0);  // pad to 4
  }
  return p;
}

Bytes rows24(bool topDown) {
  Bytes p;
  for (int r = 0; r < kH; ++r) {
    const int y = topDown ? r : kH - 1 - r;
    for (int x = 0; x < kW; ++x) {
      const uint32_t c = kPalette[kIdx[y][x]];
      p.push_back(c & 0xff);
      p.push_back((c >> 8) & 0xff);
      p.push_back((c >> 16) & 0xff);
    }
    for (int k = kW * 3; k % 4; ++k) p.push_back(0);
  }
  return p;
}

struct RoundTrip {
  const char* name;
  BmpSpec spec;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BmpRoundTrip, DecodesToTopDownRgb) {
  const Bytes file = build(GetParam().spec);
  RgbBitmap out;
  std::string why;
  ASSERT_TRUE(readBmp(file.data(), file.size(), &out, &why)) << why;
  EXPECT_EQ(out.width, kW);
  EXPECT_EQ(out.height, kH);
  EXPECT_EQ(out.rgb, expectedRgb());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BmpRoundTrip,
    ::testing::Values(
        RoundTrip{"rgb8_bottom_up", {kW, kH, 8, 0, kPalette, rows8(false)}},
        RoundTrip{"rgb8_top_down", {kW, -kH, 8, 0, kPalette, rows8(true)}},
        RoundTrip{"rgb24_bottom_up", {kW, kH, 24, 0, {}, rows24(false)}},
        RoundTrip{"rgb24_top_down", {kW, -kH, 24, 0, {}, rows24(true)}},
        // Bottom row (4 0 1) as an absolute run, top row (1 2 3) as runs.
        RoundTrip{"rle8_absolute_and_runs", {kW, kH, 8, 1, kPalette, {0, 3, 4, 0, 1, 0, 0, 0, 1, 1, 1, 2, 1, 3, 0, 1}}},
        // Runs only, the bottom row ending exactly at the edge before its
        // end-of-line.
        RoundTrip{"rle8_runs", {kW, kH, 8, 1, kPalette, {1, 4, 1, 0, 1, 1, 0, 0, 1, 1, 1, 2, 1, 3, 0, 0, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, RleDeltaAndEndOfLineLeaveIndexZero) {
  // 4 x 3, palette entry 0 grey: a pixel at the bottom left, a delta to
  // (2, 2), one pixel there, end of bitmap.
  BmpSpec s{4, 3, 8, 1, {0x808080, 0xff0000}, {1, 1, 0, 2, 2, 2, 1, 1, 0, 1}};
  const Bytes file = build(s);
  RgbBitmap out;
  std::string why;
  ASSERT_TRUE(readBmp(file.data(), file.size(), &out, &why)) << why;
  auto at = [&](int x, int y) { return out.rgb[(static_cast<size_t>(y) * 4 + x) * 3]; };
  EXPECT_EQ(at(0, 2), 0xff);  // bottom row, stored first
  EXPECT_EQ(at(3, 0), 0xff);  // (1,0) + delta (2,2) = (3,2) from the bottom = top row
  EXPECT_EQ(at(1, 1), 0x80);
  EXPECT_EQ(at(0, 0), 0x80);
}

TEST(BmpReader, IndexPastPaletteIsBlack) {
  BmpSpec s{1, 1, 8, 0, {0xffffff}, {7, 0, 0, 0}};
  const Bytes file = build(s);
  RgbBitmap out;
  ASSERT_TRUE(readBmp(file.data(), file.size(), &out, nullptr));
  EXPECT_EQ(out.rgb, (std::vector<unsigned char>{0, 0, 0}));
}

struct Malformed {
  const char* name;
  std::function<Bytes()> make;
  const char* reason;  // the start of the reason given
};

BmpSpec goodRgb8() { return {kW, kH, 8, 0, kPalette, rows8(false)}; }
BmpSpec rle(Bytes stream) { return {kW, kH, 8, 1, kPalette, std::move(stream)}; }
Bytes with32(Bytes b, size_t at, uint32_t v) {
  put32(b, at, v);
  return b;
}
Bytes with16(Bytes b, size_t at, uint16_t v) {
  put16(b, at, v);
  return b;
}

class BmpMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(BmpMalformed, RejectedWithReason) {
  const Bytes file = GetParam().make();
  RgbBitmap out;
  out.width = 9;
  std::string why;
  EXPECT_FALSE(readBmp(file.data(), file.size(), &out, &why));
  EXPECT_EQ(why.rfind(GetParam().reason, 0), 0u) << "got: " << why;
  EXPECT_EQ(out.width, 0);
  EXPECT_TRUE(out.rgb.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BmpMalformed,
    ::testing::Values(
        Malformed{"empty", [] { return Bytes{}; }, "file header truncated"},
        Malformed{"short_file_header",
                  [] {
                    return Bytes{'B', 'M', 0, 0};
                  },
                  "file header truncated"},
        Malformed{"no_signature", [] { return with16(build(goodRgb8()), 0, 0x4d42 ^ 0x0101); }, "not a BMP"},
        Malformed{"file_size_field_too_big",
                  [] {
                    Bytes b = build(goodRgb8());
                    b.resize(b.size() - 1);
                    return b;
                  },
                  "file size field"},
        Malformed{"info_header_truncated",
                  [] {
                    Bytes b = build(goodRgb8());
                    b.resize(30);
                    return with32(b, 2, 0);
                  },
                  "info header truncated"},
        Malformed{"core_header", [] { return with32(build(goodRgb8()), 14, 12); }, "unsupported info header size"},
        Malformed{"two_planes", [] { return with16(build(goodRgb8()), 26, 2); }, "plane count"},
        Malformed{"zero_width", [] { return with32(build(goodRgb8()), 18, 0); }, "bad dimensions"},
        Malformed{"negative_width", [] { return with32(build(goodRgb8()), 18, 0xfffffffd); }, "bad dimensions"},
        Malformed{"zero_height", [] { return with32(build(goodRgb8()), 22, 0); }, "bad dimensions"},
        Malformed{"min_int_height", [] { return with32(build(goodRgb8()), 22, 0x80000000u); }, "bad dimensions"},
        Malformed{"side_too_long", [] { return with32(build(goodRgb8()), 18, 16385); }, "dimensions"},
        Malformed{"too_many_pixels", [] { return with32(with32(build(goodRgb8()), 18, 16384), 22, 4097); },
                  "dimensions"},
        Malformed{"bitfields", [] { return with32(build(goodRgb8()), 30, 3); }, "unsupported compression"},
        Malformed{"rle4", [] { return with32(build(goodRgb8()), 30, 2); }, "unsupported compression"},
        Malformed{"four_bits", [] { return with16(build(goodRgb8()), 28, 4); }, "unsupported bit depth"},
        Malformed{"rle8_at_24_bits",
                  [] {
                    return with16(build(rle({0, 1})), 28, 24);
                  },
                  "RLE8 needs 8 bits"},
        Malformed{"rle8_top_down",
                  [] {
                    return with32(build(rle({0, 1})), 22, static_cast<uint32_t>(-kH));
                  },
                  "RLE8 picture stored top-down"},
        Malformed{"palette_over_256", [] { return with32(build(goodRgb8()), 46, 257); }, "palette of 257"},
        Malformed{"palette_past_end",
                  [] {
                    Bytes b = build({kW, kH, 8, 0, kPalette, {}});
                    return with32(with32(b, 46, 200), 2, 0);
                  },
                  "palette runs past the end"},
        Malformed{"offset_inside_palette", [] { return with32(build(goodRgb8()), 10, 60); }, "pixel data offset"},
        Malformed{"offset_past_end", [] { return with32(build(goodRgb8()), 10, 100000); }, "pixel data offset"},
        Malformed{"rgb8_pixels_truncated",
                  [] {
                    Bytes b = build(goodRgb8());
                    b.resize(b.size() - 1);
                    return with32(b, 2, 0);
                  },
                  "pixel data truncated"},
        Malformed{"rgb24_rows_do_not_add_up",
                  [] {
                    return with32(build({kW, kH, 24, 0, {}, rows24(false)}), 18, 5);
                  },
                  "pixel data truncated"},
        Malformed{"rle_image_size_past_end",
                  [] {
                    return with32(build(rle({0, 1})), 34, 1000);
                  },
                  "image size field"},
        Malformed{"rle_run_overflows_row",
                  [] {
                    return build(rle({4, 1, 0, 1}));
                  },
                  "RLE8 run overflows row 0"},
        Malformed{"rle_run_after_overflowing_runs",
                  [] {
                    return build(rle({2, 1, 2, 1, 0, 1}));
                  },
                  "RLE8 run overflows row 0"},
        Malformed{"rle_absolute_overflows_row",
                  [] {
                    return build(rle({0, 4, 1, 2, 3, 4, 0, 1}));
                  },
                  "RLE8 run overflows row 0"},
        Malformed{"rle_run_past_last_row",
                  [] {
                    return build(rle({0, 0, 0, 0, 1, 1, 0, 1}));
                  },
                  "RLE8 run past the last row"},
        Malformed{"rle_delta_leaves_right",
                  [] {
                    return build(rle({0, 2, 4, 0, 0, 1}));
                  },
                  "RLE8 delta leaves"},
        Malformed{"rle_delta_leaves_top",
                  [] {
                    return build(rle({0, 2, 0, 3, 0, 1}));
                  },
                  "RLE8 delta leaves"},
        Malformed{"rle_delta_truncated",
                  [] {
                    return build(rle({0, 2, 1}));
                  },
                  "RLE8 delta escape truncated"},
        Malformed{"rle_absolute_truncated",
                  [] {
                    return build(rle({0, 3, 1, 2}));
                  },
                  "RLE8 absolute run truncated"},
        Malformed{"rle_no_end_marker",
                  [] {
                    return build(rle({3, 1, 0, 0}));
                  },
                  "RLE8 data ends"},
        Malformed{"rle_odd_trailing_byte",
                  [] {
                    return build(rle({3, 1, 0}));
                  },
                  "RLE8 data ends"}),
    [](const auto& info) { return std::string(info.param.name); });

RgbBitmap flat(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  RgbBitmap d;
  d.width = w;
  d.height = h;
  for (int i = 0; i < w * h; ++i) d.rgb.insert(d.rgb.end(), {r, g, b});
  return d;
}

struct ScaleCase {
  int inW, inH, outW, outH;
};

class BmpScaleFlat : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(BmpScaleFlat, FlatColourStaysFlat) {
  const ScaleCase c = GetParam();
  const RgbBitmap in = flat(c.inW, c.inH, 37, 201, 90);
  RgbBitmap out;
  ASSERT_TRUE(scaleBitmap(in, c.outW, c.outH, &out));
  ASSERT_EQ(out.width, c.outW);
  ASSERT_EQ(out.height, c.outH);
  ASSERT_EQ(out.rgb.size(), static_cast<size_t>(c.outW) * c.outH * 3);
  for (size_t i = 0; i < out.rgb.size(); i += 3) {
    ASSERT_EQ(out.rgb[i], 37) << i;
    ASSERT_EQ(out.rgb[i + 1], 201) << i;
    ASSERT_EQ(out.rgb[i + 2], 90) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpScaleFlat,
                         ::testing::Values(ScaleCase{640, 480, 256, 256}, ScaleCase{7, 5, 64, 64},
                                           ScaleCase{1, 1, 16, 16}, ScaleCase{300, 2, 128, 128},
                                           ScaleCase{512, 512, 512, 512}, ScaleCase{513, 513, 512, 512}));

TEST(BmpScale, CheckerboardShrinksToGrey) {
  for (int factor : {2, 4, 3}) {
    RgbBitmap in;
    in.width = in.height = 12 * factor;
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        const unsigned char v = ((x + y) & 1) ? 255 : 0;
        in.rgb.insert(in.rgb.end(), {v, v, v});
      }
    RgbBitmap out;
    ASSERT_TRUE(scaleBitmap(in, 12, 12, &out));
    for (unsigned char v : out.rgb) {
      // 3 x 3 cells hold 4 or 5 of 9 white pixels.
      if (factor == 3)
        EXPECT_NEAR(v, 127.5, 15);
      else
        EXPECT_NEAR(v, 127.5, 1) << factor;
    }
  }
}

TEST(BmpScale, NonSquareIsStretchedNotCropped) {
  // Left half red, right half blue at 640 x 480: both halves survive at 256.
  RgbBitmap in;
  in.width = 640;
  in.height = 480;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      in.rgb.insert(in.rgb.end(),
                    {static_cast<unsigned char>(x < 320 ? 255 : 0), 0, static_cast<unsigned char>(x < 320 ? 0 : 255)});
  RgbBitmap out;
  ASSERT_TRUE(scaleBitmap(in, 256, 256, &out));
  for (int y : {0, 128, 255}) {
    const unsigned char* row = out.rgb.data() + static_cast<size_t>(y) * 256 * 3;
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[127 * 3], 255);
    EXPECT_EQ(row[128 * 3 + 2], 255);
    EXPECT_EQ(row[255 * 3 + 2], 255);
  }
}

TEST(BmpScale, EnlargingInterpolatesBetweenSamples) {
  RgbBitmap in;
  in.width = 2;
  in.height = 1;
  in.rgb = {0, 0, 0, 200, 200, 200};
  RgbBitmap out;
  ASSERT_TRUE(scaleBitmap(in, 8, 8, &out));
  int previous = -1;
  for (int x = 0; x < 8; ++x) {
    const int v = out.rgb[x * 3];
    EXPECT_GE(v, previous);
    previous = v;
  }
  EXPECT_EQ(out.rgb[0], 0);
  EXPECT_EQ(out.rgb[7 * 3], 200);
  EXPECT_GT(out.rgb[3 * 3], 0);
  EXPECT_LT(out.rgb[3 * 3], 200);
}

TEST(BmpScale, RejectsBadArguments) {
  RgbBitmap in = flat(4, 4, 1, 2, 3);
  RgbBitmap out;
  EXPECT_FALSE(scaleBitmap(in, 0, 4, &out));
  EXPECT_FALSE(scaleBitmap(in, 4, -1, &out));
  EXPECT_FALSE(scaleBitmap(in, 16385, 4, &out));
  in.rgb.pop_back();
  EXPECT_FALSE(scaleBitmap(in, 8, 8, &out));
}

}  // namespace

#include "pictures/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "base/trace.h"
#include "picture_data.h"
#include "platform/posix/bmp_reader.h"
#include "preview/soles.h"

namespace {

const EmbeddedResource* findBitmap(int id) {
  for (int i = 0; i < pictureResourceCount; ++i)
    if (pictureResources[i].id == id && std::strcmp(pictureResources[i].type, "Bitmap") == 0)
      return &pictureResources[i];
  return nullptr;
}

uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

RgbBitmap decode(int id) {
  RgbBitmap d;
  const EmbeddedResource* r = findBitmap(id);
  if (!r) return d;
  std::string why;
  EXPECT_TRUE(readBmp(r->data, r->size, &d, &why)) << id << ": " << why;
  return d;
}

double luminance(const unsigned char* p) {
  return 0.2126 * srgbToLinear(p[0] / 255.0f) + 0.7152 * srgbToLinear(p[1] / 255.0f) +
         0.0722 * srgbToLinear(p[2] / 255.0f);
}

struct BitmapCase {
  int id, width, height;
  uint32_t compression;
  uint32_t minColours, maxColours;
};

class EmbeddedBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(EmbeddedBitmap, SizeFormatAndPalette) {
  const BitmapCase c = GetParam();
  const EmbeddedResource* r = findBitmap(c.id);
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->size, 54u);
  EXPECT_EQ(u32(r->data + 2), r->size);  // the whole file, header included
  EXPECT_EQ(u16(r->data + 28), 8);       // bits per pixel
  EXPECT_EQ(u32(r->data + 30), c.compression);
  EXPECT_GT(static_cast<int32_t>(u32(r->data + 22)), 0);  // bottom-up
  const uint32_t colours = u32(r->data + 46);
  EXPECT_GE(colours, c.minColours);
  EXPECT_LE(colours, c.maxColours);
  const RgbBitmap d = decode(c.id);
  EXPECT_EQ(d.width, c.width);
  EXPECT_EQ(d.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Resources, EmbeddedBitmap,
                         ::testing::Values(BitmapCase{120, 512, 512, 1, 128, 256},
                                           BitmapCase{121, 512, 512, 1, 128, 256},
                                           BitmapCase{122, 512, 512, 1, 128, 256},
                                           BitmapCase{123, 512, 512, 1, 128, 256}, BitmapCase{129, 256, 256, 1, 78, 78},
                                           BitmapCase{110, 120, 80, 0, 2, 256}),
                         [](const auto& info) { return "bitmap" + std::to_string(info.param.id); });

TEST(EmbeddedPictures, TableHoldsExactlyTheSixBitmaps) {
  EXPECT_EQ(pictureResourceCount, 6);
  for (int id : {120, 121, 122, 123, 129, 110}) EXPECT_NE(findBitmap(id), nullptr) << id;
}

TEST(Backgrounds, CharacterBandIsLightAndPicturesDiffer) {
  std::vector<double> bandMeans;
  for (int id = 120; id <= 123; ++id) {
    const RgbBitmap d = decode(id);
    ASSERT_EQ(d.width, 512);
    double sum = 0;
    long dark = 0, n = 0;
    for (int y = static_cast<int>(512 * 0.3); y < static_cast<int>(512 * 0.9); ++y)
      for (int x = 0; x < 512; ++x) {
        const double l = luminance(&d.rgb[(static_cast<size_t>(y) * 512 + x) * 3]);
        sum += l;
        dark += l < 0.03;
        ++n;
      }
    EXPECT_GE(sum / n, 0.35) << id;
    EXPECT_LT(static_cast<double>(dark) / n, 0.01) << id;
    bandMeans.push_back(sum / n);
  }
  // Clearly different pictures: compare each pair's mean absolute difference.
  for (int a = 120; a <= 123; ++a)
    for (int b = a + 1; b <= 123; ++b) {
      const RgbBitmap da = decode(a), db = decode(b);
      double diff = 0;
      for (size_t i = 0; i < da.rgb.size(); ++i) diff += std::abs(da.rgb[i] - db.rgb[i]);
      EXPECT_GT(diff / da.rgb.size(), 20.0) << a << " vs " << b;
    }
}

GroundMask groundMask(int picture) {
  GroundMask mask;
  std::string why;
  EXPECT_TRUE(readGroundMask(
      std::string(ORVAE_GENERATED_DIR) + "/ground/bg" + std::to_string(120 + picture) + "_ground.pgm", &mask, &why))
      << why;
  return mask;
}

TEST(GroundMasks, MarkGroundBelowTheHorizonAndNoneInTheSky) {
  for (int p = 0; p < SOLE_PICTURES; ++p) {
    const GroundMask m = groundMask(p);
    ASSERT_EQ(m.width, 512) << p;
    ASSERT_EQ(m.height, 512) << p;
    long sky = 0, bottom = 0;
    for (int x = 0; x < 512; ++x) {
      for (int y = 0; y < 230; ++y) sky += m.ground[static_cast<size_t>(y) * 512 + x];
      bottom += m.ground[static_cast<size_t>(511) * 512 + x];
    }
    EXPECT_EQ(sky, 0) << "bg" << 120 + p << " has ground in the sky";
    EXPECT_GT(bottom, 512 * 8 / 10) << "bg" << 120 + p << " has too little ground along its bottom edge";
  }
}

// --- how the pictures read, judged on the pictures as the saver shows them

// Relative luminance per pixel of a decoded picture.
struct Luma {
  int width = 0, height = 0;
  std::vector<float> l;
  float at(int x, int y) const { return l[static_cast<size_t>(y) * width + x]; }
  // Bilinear between pixel centres, clamped at the edges.
  float sample(float x, float y) const {
    x = std::clamp(x - 0.5f, 0.0f, width - 1.001f);
    y = std::clamp(y - 0.5f, 0.0f, height - 1.001f);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fx = x - ix, fy = y - iy;
    return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
           (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
  }
};

Luma luma(const RgbBitmap& d) {
  Luma p;
  p.width = d.width;
  p.height = d.height;
  for (size_t i = 0; i < d.rgb.size(); i += 3) p.l.push_back(static_cast<float>(luminance(&d.rgb[i])));
  return p;
}

Luma pictureLuma(int picture) { return luma(decode(120 + picture)); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Lines of the picture, each from x0 on row y0 to x1 on row y1, and how much
// darker than the median line the darkest hundredth of them are on average
// (relative to the median): high when some of the lines run along dark
// joints over their whole length.
double darkestLines(const Luma& p, const std::vector<std::array<float, 4>>& lines, float y0, float y1) {
  std::vector<double> means;
  for (const auto& line : lines) {
    double sum = 0;
    int n = 0;
    for (float y = y0; y <= y1; y += 1.0f, ++n)
      sum += p.sample(line[0] + (line[2] - line[0]) * (y - y0) / (y1 - y0), y);
    means.push_back(sum / n);
  }
  std::sort(means.begin(), means.end());
  const size_t k = std::max<size_t>(1, means.size() / 100);
  double dark = 0;
  for (size_t i = 0; i < k; ++i) dark += means[i];
  const double mid = means[means.size() / 2];
  return (mid - dark / k) / mid;
}

// The town's square is paved in perspective: its long joints run to one
// vanishing point at the middle of the horizon, so lines through that point
// find joints dark along their whole length, and lines that miss it (all
// vertical, or to a point off to the side) do not.
TEST(PicturesRead, TownPavingJointsRunToTheVanishingPoint) {
  const Luma town = pictureLuma(2);
  const float y0 = 300, y1 = 500, vy = 256;
  struct Case {
    const char* name;
    float vx;       // the lines' vanishing point on the horizon, or
    bool vertical;  // none: straight down
  };
  const Case cases[] = {{"to the middle of the horizon", 256, false},
                        {"straight down", 0, true},
                        {"to a point left of the middle", 150, false},
                        {"to a point right of the middle", 362, false}};
  double contrast[4];
  for (int c = 0; c < 4; ++c) {
    std::vector<std::array<float, 4>> lines;
    // Lines through the middle of the square, clear of the lamps.
    for (float xb = 130; xb <= 382; xb += 0.25f) {
      if (cases[c].vertical) {
        lines.push_back({xb, y0, xb, y1});
      } else {
        const float vx = cases[c].vx;
        lines.push_back({vx + (xb - vx) * (y0 - vy) / (y1 - vy), y0, xb, y1});
      }
    }
    contrast[c] = darkestLines(town, lines, y0, y1);
  }
  EXPECT_GT(contrast[0], 0.08) << "the joints do not run to the vanishing point";
  for (int c = 1; c < 4; ++c)
    EXPECT_GT(contrast[0], 2.0 * contrast[c]) << cases[c].name << ": " << contrast[c] << " against " << contrast[0];
}

// Where the square ends at the water there is a dark band (the quay wall's
// shade) between the two, in nearly every column: the first row of ground
// in the mask is the square's edge.
TEST(PicturesRead, TownSquareAndWaterSeparatedByADarkBand) {
  const Luma town = pictureLuma(2);
  const GroundMask mask = groundMask(2);
  ASSERT_EQ(mask.width, town.width);
  int columns = 0, separated = 0;
  for (int x = 4; x < town.width - 4; ++x) {
    int edge = -1;
    for (int y = town.height / 2; y < town.height * 6 / 10 && edge < 0; ++y)
      if (mask.ground[static_cast<size_t>(y) * mask.width + x]) edge = y;
    if (edge < 0) continue;  // a lamp post stands there
    ++columns;
    float band = 1, square = 0, water = 0;
    for (int y = edge - 5; y < edge; ++y) band = std::min(band, town.at(x, y));
    for (int y = edge + 3; y < edge + 9; ++y) square += town.at(x, y) / 6;
    for (int y = edge - 12; y < edge - 7; ++y) water += town.at(x, y) / 5;
    separated += band < 0.6f * square && band < 0.8f * water;
  }
  ASSERT_GT(columns, town.width * 8 / 10);
  EXPECT_GT(separated, columns * 9 / 10) << separated << " of " << columns << " columns";
}

// Mean luminance of each block x block square of rows y0..y1 and columns
// x0..x1, row by row.
std::vector<std::vector<double>> blockMeans(const Luma& p, int x0, int x1, int y0, int y1, int block) {
  std::vector<std::vector<double>> rows;
  for (int by = y0; by + block <= y1; by += block) {
    rows.emplace_back();
    for (int bx = x0; bx + block <= x1; bx += block) {
      double sum = 0;
      for (int y = by; y < by + block; ++y)
        for (int x = bx; x < bx + block; ++x) sum += p.at(x, y);
      rows.back().push_back(sum / (block * block));
    }
  }
  return rows;
}

// A shadow on open sand with nothing in view to cast it reads as a stain:
// across the middle of the beach no patch is much darker than the rest of
// the sand at the same distance.
TEST(PicturesRead, SeasideSandHasNoDarkBlotch) {
  const Luma sea = pictureLuma(1);
  // Between the tide line and the dunes in the near corners.
  const auto rows = blockMeans(sea, 128, 384, 310, 410, 16);
  double worst = 0;
  for (const auto& row : rows) {
    const double mid = median(row);
    for (double b : row) worst = std::max(worst, (mid - b) / mid);
  }
  EXPECT_LT(worst, 0.1) << "a patch of sand " << worst * 100 << " % darker than the sand beside it";
}

// The lower part of the dawn picture is somewhere to stand and look at, not
// one flat green: most of its patches hold detail (grass, a path, flowers),
// and the path shows as a lighter band across it.
TEST(PicturesRead, DawnForegroundHoldsDetail) {
  const Luma dawn = pictureLuma(0);
  const int top = dawn.height * 6 / 10, block = 16;
  std::vector<double> variation;
  for (int by = top; by + block <= dawn.height; by += block)
    for (int bx = 0; bx + block <= dawn.width; bx += block) {
      double sum = 0, sq = 0;
      for (int y = by; y < by + block; ++y)
        for (int x = bx; x < bx + block; ++x) {
          sum += dawn.at(x, y);
          sq += dawn.at(x, y) * dawn.at(x, y);
        }
      const double n = block * block, mean = sum / n;
      variation.push_back(std::sqrt(std::max(0.0, sq / n - mean * mean)) / mean);
    }
  std::sort(variation.begin(), variation.end());
  // Three in four patches vary by more than dithering and gentle shading do.
  EXPECT_GT(variation[variation.size() / 4], 0.045) << "median " << variation[variation.size() / 2];
  // Near the bottom some blocks of a row are clearly lighter than the grass.
  const auto rows = blockMeans(dawn, 0, dawn.width, dawn.height - 48, dawn.height, 16);
  for (const auto& row : rows) EXPECT_GT(*std::max_element(row.begin(), row.end()), 1.4 * median(row));
}

// A minute of each character at each aspect, fitted and not: the soles
// must land on ground on every picture.
struct SoleCase {
  int character, width, height;
  bool fit;
};

class SolesOnGround : public ::testing::TestWithParam<SoleCase> {};

TEST_P(SolesOnGround, AtLeast95PercentOnEveryPicture) {
  const SoleCase c = GetParam();
  GroundMask masks[SOLE_PICTURES];
  for (int p = 0; p < SOLE_PICTURES; ++p) masks[p] = groundMask(p);
  SoleTally tally;
  setTraceSink(nullptr, nullptr);
  runSoles(SoleRun{c.character, 7, c.width, c.height, c.fit, 3000}, masks, &tally);
  resetTraceSink();
  // The camera keeps the character in view most of the time.
  ASSERT_GT(tally.onPicture, tally.ticks / 2);
  for (int p = 0; p < SOLE_PICTURES; ++p) {
    EXPECT_GE(static_cast<double>(tally.onGround[p]) / static_cast<double>(tally.onPicture), 0.95)
        << "bg" << 120 + p << "\n"
        << describeSoles(tally, true);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SolesOnGround,
    ::testing::Values(SoleCase{CHARACTER_BOY, 160, 120, false}, SoleCase{CHARACTER_BOY, 192, 108, false},
                      SoleCase{CHARACTER_BOY, 160, 128, false}, SoleCase{CHARACTER_BOY, 192, 108, true},
                      SoleCase{CHARACTER_BOY, 160, 128, true}, SoleCase{CHARACTER_GIRL, 160, 120, false},
                      SoleCase{CHARACTER_GIRL, 192, 108, false}, SoleCase{CHARACTER_GIRL, 160, 128, false},
                      SoleCase{CHARACTER_GIRL, 192, 108, true}, SoleCase{CHARACTER_GIRL, 160, 128, true}),
    [](const auto& info) {
      const SoleCase& c = info.param;
      return std::string(c.character == CHARACTER_BOY ? "boy" : "girl") + "_" + std::to_string(c.width) + "x" +
             std::to_string(c.height) + (c.fit ? "_fit" : "");
    });

// The projection into the picture: a sole straight ahead of the camera at
// the window's centre lands mid-picture; fitting a 16:9 window stretches the
// picture, the 4:3 rectangle of a 5:4 window leaves bands above and below.
TEST(Soles, ProjectIntoThePictureShown) {
  CameraState camera{};
  camera.eye = Vec4{0.0f, -1.0f, 5.0f, 1.0f};
  camera.target = Vec4{0.0f, -1.0f, 0.0f, 1.0f};
  // In engine space y points down: the lowest vertex has the largest y.
  const Vec4 centre[2] = {{0.0f, -1.0f, 0.0f, 1.0f}, {0.0f, -1.5f, 0.0f, 1.0f}};
  SolePoint s = projectSole(centre, 2, camera, 160, 120, false);
  ASSERT_TRUE(s.onPicture);
  EXPECT_NEAR(s.u, 0.5f, 1e-4f);
  EXPECT_NEAR(s.v, 0.5f, 1e-4f);
  // A point on the 16:9 window's right edge is off the 4:3 picture, and at
  // its right edge once the picture is fitted.
  const float halfWidth = 5.0f * std::tan(0.2617994f) * 192.0f / 108.0f;
  const Vec4 right[1] = {{halfWidth * 0.999f, -1.0f, 0.0f, 1.0f}};
  EXPECT_FALSE(projectSole(right, 1, camera, 192, 108, false).onPicture);
  s = projectSole(right, 1, camera, 192, 108, true);
  ASSERT_TRUE(s.onPicture);
  EXPECT_NEAR(s.u, 0.9975f, 2e-3f);
  // In a 5:4 window the picture is 4:3 and lower than the window: a point at
  // the window's bottom edge is below it; one at the picture's bottom lands
  // on its last row.
  const float halfHeight = 5.0f * std::tan(0.2617994f);
  const Vec4 low[1] = {{0.0f, -1.0f + halfHeight * 0.99f, 0.0f, 1.0f}};
  EXPECT_FALSE(projectSole(low, 1, camera, 160, 128, false).onPicture);
  const Vec4 pictureBottom[1] = {{0.0f, -1.0f + halfHeight * 0.99f * 120.0f / 128.0f, 0.0f, 1.0f}};
  s = projectSole(pictureBottom, 1, camera, 160, 128, false);
  ASSERT_TRUE(s.onPicture);
  EXPECT_GT(s.v, 0.98f);
  // Behind the eye nothing lands.
  const Vec4 behind[1] = {{0.0f, 0.0f, 9.0f, 1.0f}};
  EXPECT_FALSE(projectSole(behind, 1, camera, 160, 120, false).inFront);
}

bool inOverlayArea(int y) {
  return y < OVERLAY_LOGO_ROWS || (y >= OVERLAY_STRIP_TOP && y < OVERLAY_STRIP_TOP + OVERLAY_STRIP_ROWS);
}

TEST(Overlay, WhiteOnBlackInsideItsAreasAndBlackElsewhere) {
  const RgbBitmap d = decode(129);
  ASSERT_EQ(d.width, 256);
  long logoLit = 0, stripLit = 0, logoWhite = 0, stripWhite = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const unsigned char* p = &d.rgb[(static_cast<size_t>(y) * 256 + x) * 3];
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "colour at " << x << "," << y;
      if (!inOverlayArea(y)) {
        ASSERT_EQ(p[0], 0) << "lit at " << x << "," << y;
        continue;
      }
      const bool logo = y < OVERLAY_LOGO_ROWS;
      (logo ? logoLit : stripLit) += p[0] > 0;
      (logo ? logoWhite : stripWhite) += p[0] == 255;
    }
  // Solid white strokes with anti-aliased grey edges, on mostly black.
  EXPECT_GT(logoWhite, 1500);
  EXPECT_GT(logoLit, logoWhite);
  EXPECT_LT(logoLit, 256 * OVERLAY_LOGO_ROWS / 2);
  EXPECT_GT(stripWhite, 80);
  EXPECT_GT(stripLit, stripWhite);
  EXPECT_LT(stripLit, 256 * OVERLAY_STRIP_ROWS / 2);
}

TEST(Overlay, AddressStripIsLetteredFromTheConfiguredAddress) {
  const RgbBitmap d = decode(129);
  ASSERT_EQ(d.width, 256);
  Coverage strip;
  std::string why;
  ASSERT_TRUE(renderAddressStrip(ORVAE_WEB_ADDRESS, 256, OVERLAY_STRIP_ROWS, &strip, &why)) << why;
  for (int y = 0; y < OVERLAY_STRIP_ROWS; ++y)
    for (int x = 0; x < 256; ++x) {
      const int level =
          static_cast<int>(std::lround(strip.a[static_cast<size_t>(y) * 256 + x] * (OVERLAY_GREY_LEVELS - 1)));
      const int grey = static_cast<int>(std::lround(level * 255.0 / (OVERLAY_GREY_LEVELS - 1)));
      ASSERT_EQ(d.rgb[(static_cast<size_t>(OVERLAY_STRIP_TOP + y) * 256 + x) * 3], grey) << x << "," << y;
    }
  // Another address letters differently; the logo rows stay the same.
  IndexedPicture mine, other;
  ASSERT_TRUE(buildOverlay(ORVAE_WEB_ADDRESS, &mine, &why)) << why;
  ASSERT_TRUE(buildOverlay("https://example.org/x/", &other, &why)) << why;
  const size_t stripStart = static_cast<size_t>(OVERLAY_STRIP_TOP) * 256;
  EXPECT_TRUE(std::equal(mine.index.begin(), mine.index.begin() + stripStart, other.index.begin()));
  EXPECT_FALSE(std::equal(mine.index.begin() + stripStart, mine.index.end(), other.index.begin() + stripStart));
}

// The strip is drawn one texel to a pixel on every screen, so the address
// must fill it: lettered without the scheme, most of its height and width.
TEST(Overlay, AddressFillsTheStrip) {
  EXPECT_EQ(addressLettering("https://www.kestavo.example/orvae/"), "www.kestavo.example/orvae");
  EXPECT_EQ(addressLettering("http://a.example"), "a.example");
  EXPECT_EQ(addressLettering("a.example/x"), "a.example/x");
  EXPECT_EQ(addressLettering("https://"), "https:/");
  Coverage strip;
  std::string why;
  ASSERT_TRUE(renderAddressStrip(ORVAE_WEB_ADDRESS, 256, OVERLAY_STRIP_ROWS, &strip, &why)) << why;
  int top = strip.height, bottom = -1, left = strip.width, right = -1;
  long solid = 0;
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) {
      const float a = strip.a[static_cast<size_t>(y) * strip.width + x];
      if (a <= 0.1f) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
      solid += a > 0.95f;
    }
  EXPECT_GE(bottom - top + 1, OVERLAY_STRIP_ROWS * 8 / 10);
  EXPECT_GE(right - left + 1, 256 * 85 / 100);
  // Clear of the half-sampled outermost texels.
  EXPECT_GE(top, 1);
  EXPECT_LE(bottom, OVERLAY_STRIP_ROWS - 2);
  // Bold: a good share of the lettering is solid white.
  EXPECT_GT(solid, 256 * OVERLAY_STRIP_ROWS / 8);
  // The scheme takes no room: with and without it the strip is the same.
  Coverage bare;
  ASSERT_TRUE(renderAddressStrip(addressLettering(ORVAE_WEB_ADDRESS), 256, OVERLAY_STRIP_ROWS, &bare, &why)) << why;
  EXPECT_EQ(strip.a, bare.a);
}

TEST(Overlay, AddressThatCannotBeLetteredIsRefused) {
  Coverage strip;
  std::string why;
  EXPECT_FALSE(renderAddressStrip(std::string(200, 'w'), 256, OVERLAY_STRIP_ROWS, &strip, &why));
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
  EXPECT_FALSE(renderAddressStrip("", 256, OVERLAY_STRIP_ROWS, &strip, &why));
  // The largest type fits a short address; a long one still fits, smaller.
  EXPECT_TRUE(renderAddressStrip("https://a.example/", 256, OVERLAY_STRIP_ROWS, &strip, &why)) << why;
  EXPECT_TRUE(
      renderAddressStrip("https://www.a-rather-long-name.example/orvae/", 256, OVERLAY_STRIP_ROWS, &strip, &why))
      << why;
}

IndexedPicture fixture(int w, int h, int colours) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  for (int c = 0; c < colours; ++c)
    p.palette.push_back(
        {static_cast<uint8_t>(c * 37), static_cast<uint8_t>(255 - c * 11), static_cast<uint8_t>(c * 5)});
  // Long runs, single pixels, literal stretches of odd and even length.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int band = x / 7;
      const int v = (band % 3 == 0) ? (x * 13 + y) % colours : (band % 3 == 1) ? y % colours : (x / 300) % colours;
      p.index.push_back(static_cast<uint8_t>(v));
    }
  return p;
}

struct EncodeCase {
  int w, h, colours;
  bool rle;
};

class BmpEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(BmpEncoding, ReadsBackExactly) {
  const EncodeCase c = GetParam();
  const IndexedPicture p = fixture(c.w, c.h, c.colours);
  ValidationMessage m;
  ASSERT_TRUE(validatePicture(p, &m)) << m.text;
  const std::vector<uint8_t> file = encodeBmp8(p, c.rle);
  RgbBitmap d;
  std::string why;
  ASSERT_TRUE(readBmp(file.data(), file.size(), &d, &why)) << why;
  ASSERT_EQ(d.width, c.w);
  ASSERT_EQ(d.height, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      ASSERT_TRUE(d.at(x, y) == p.colour(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BmpEncoding,
                         ::testing::Values(EncodeCase{1, 1, 1, true}, EncodeCase{3, 2, 5, true},
                                           EncodeCase{600, 5, 256, true}, EncodeCase{257, 3, 7, true},
                                           EncodeCase{13, 9, 200, false}, EncodeCase{600, 4, 3, false}));

TEST(BmpEncoding, FlatPictureCompressesToRuns) {
  IndexedPicture p;
  p.width = p.height = 512;
  p.palette = {{10, 20, 30}};
  p.index.assign(512 * 512, 0);
  // Three runs of 255/255/2 per row and an end of line.
  EXPECT_LT(encodeBmp8(p, true).size(), 14u + 40 + 4 + 512 * 8 + 2);
}

TEST(PictureValidation, NamesTheRuleBroken) {
  struct Case {
    const char* name;
    IndexedPicture picture;
    const char* needle;
  };
  IndexedPicture good = fixture(4, 4, 3);
  IndexedPicture outside = good;
  outside.index[5] = 3;
  IndexedPicture shortData = good;
  shortData.index.pop_back();
  IndexedPicture noPalette = good;
  noPalette.palette.clear();
  IndexedPicture zero = good;
  zero.width = 0;
  const Case cases[] = {{"index outside", outside, "past the 3-colour palette"},
                        {"short", shortData, "15 indices for 4 x 4"},
                        {"no palette", noPalette, "palette of 0"},
                        {"zero width", zero, "picture size 0 x 4"}};
  for (const Case& c : cases) {
    ValidationMessage m;
    EXPECT_FALSE(validatePicture(c.picture, &m)) << c.name;
    EXPECT_NE(std::string(m.text).find(c.needle), std::string::npos) << c.name << ": " << m.text;
  }
}

TEST(Quantize, DithersGradientsOnlyWhereTheyWouldBand) {
  // A smooth grey ramp and a hard two-colour edge, quantised to 16 colours.
  LinearImage img;
  img.width = 256;
  img.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) {
      const float g = y < 8 ? srgbToLinear(0.3f + 0.2f * x / 255.0f) : (x < 128 ? 0.02f : 0.9f);
      img.px.push_back({g, g, g});
    }
  QuantizeOptions q;
  q.colours = 16;
  const IndexedPicture p = quantize(img, q);
  ValidationMessage m;
  ASSERT_TRUE(validatePicture(p, &m)) << m.text;
  // The ramp's mean over any 16 columns follows the source closely.
  for (int x0 = 0; x0 < 256; x0 += 16) {
    double got = 0, want = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = x0; x < x0 + 16; ++x) {
        got += p.colour(x, y).r / 255.0;
        want += linearToSrgb(img.at(x, y).r);
      }
    EXPECT_NEAR(got / 128, want / 128, 0.006) << x0;
  }
  // The hard edge is not dithered: each half is one colour.
  for (int y = 8; y < 16; ++y) {
    for (int x = 1; x < 128; ++x) EXPECT_EQ(p.index[y * 256 + x], p.index[y * 256]);
    for (int x = 129; x < 256; ++x) EXPECT_EQ(p.index[y * 256 + x], p.index[y * 256 + 128]);
  }
}

TEST(IconAndCursor, FileStructure) {
  std::vector<uint8_t> ico;
  std::string why;
  ASSERT_TRUE(buildWindowsIcon(&ico, &why)) << why;
  const size_t count = std::size(WINDOWS_ICON_SIZES);
  ASSERT_GE(ico.size(), 6 + 16 * count);
  EXPECT_EQ(u16(&ico[2]), 1);  // icon
  EXPECT_EQ(u16(&ico[4]), count);
  for (size_t e = 0; e < count; ++e) {
    const int n = WINDOWS_ICON_SIZES[e];
    SCOPED_TRACE(n);
    const uint8_t* entry = &ico[6 + e * 16];
    EXPECT_EQ(entry[0], n & 0xff);  // 0 means 256
    EXPECT_EQ(entry[1], n & 0xff);
    EXPECT_EQ(u16(entry + 6), 32);
    const uint32_t size = u32(entry + 8), offset = u32(entry + 12);
    ASSERT_LE(offset + size, ico.size());
    const uint8_t* body = &ico[offset];
    if (n == 256) {
      EXPECT_EQ(std::memcmp(body, "\x89PNG\r\n\x1a\n", 8), 0);
      continue;
    }
    ASSERT_EQ(size, 40u + n * n * 4 + ((n + 31) / 32) * 4 * n);
    EXPECT_EQ(u32(body + 4), static_cast<uint32_t>(n));
    EXPECT_EQ(u32(body + 8), static_cast<uint32_t>(2 * n));  // colour picture and mask
    EXPECT_EQ(u16(body + 14), 32);
    // Bottom-up BGRA: the corner (last row's first pixel) transparent and
    // masked, the middle opaque and not; some edge pixels in between.
    const uint8_t* bgra = body + 40;
    const uint8_t* mask = bgra + n * n * 4;
    const int andStride = ((n + 31) / 32) * 4;
    EXPECT_EQ(bgra[3], 0);
    EXPECT_TRUE(mask[0] & 0x80);
    const size_t middle = (static_cast<size_t>(n / 2) * n + n / 2);
    EXPECT_EQ(bgra[middle * 4 + 3], 255);
    EXPECT_FALSE(mask[(n / 2) * andStride + (n / 2) / 8] & (0x80 >> ((n / 2) & 7)));
    int partial = 0;
    for (int i = 0; i < n * n; ++i) partial += bgra[i * 4 + 3] > 0 && bgra[i * 4 + 3] < 255;
    EXPECT_GT(partial, 0) << "edges are smoothed with alpha";
  }

  // Images that do not fit an icon file are refused with the reason.
  const IconImage refused[] = {
      {0, {}}, {257, std::vector<uint8_t>(257 * 257 * 4)}, {16, std::vector<uint8_t>(16 * 16 * 3)}};
  for (const IconImage& image : refused) {
    why.clear();
    EXPECT_FALSE(encodeIcon({image}, &ico, &why)) << image.size;
    EXPECT_NE(why.find("icon image of size " + std::to_string(image.size)), std::string::npos) << why;
  }

  const std::vector<uint8_t> px = handCursorPixels();
  const std::vector<uint8_t> cur = encodeCursor(px, CURSOR_HOT_X, CURSOR_HOT_Y);
  ASSERT_EQ(cur.size(), 22u + 40 + 8 + 128 * 2);
  EXPECT_EQ(u16(&cur[2]), 2);  // cursor
  EXPECT_EQ(u16(&cur[10]), 14);
  EXPECT_EQ(u16(&cur[12]), 5);
  EXPECT_EQ(u16(&cur[22 + 14]), 1);  // monochrome
  // The hot spot lies on the hand, at the top of its pointing finger.
  EXPECT_NE(px[5 * 32 + 14], 2);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(px[y * 32 + 14], 2);
}

TEST(IconAndCursor, SetupCheckBoxesShowEachState) {
  const IndexedPicture p = setupCheckBoxes();
  ValidationMessage why;
  ASSERT_TRUE(validatePicture(p, &why));
  ASSERT_EQ(p.width, SETUP_CHECK_SIZE * SETUP_CHECK_STATES);
  ASSERT_EQ(p.height, SETUP_CHECK_SIZE);
  const Rgb8 magenta = {255, 0, 255};
  // Per state: pixels that are not see-through, and distinct colours inside
  // the box (the fill, and the mark where checked).
  const struct {
    int state;
    bool box, mark;
  } rows[] = {{0, false, false}, {1, true, false}, {2, true, true},
              {3, true, false},  {4, true, false}, {5, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    int solid = 0;
    std::set<uint8_t> inside;
    for (int y = 0; y < SETUP_CHECK_SIZE; ++y)
      for (int x = 0; x < SETUP_CHECK_SIZE; ++x) {
        const int px = r.state * SETUP_CHECK_SIZE + x;
        solid += !(p.colour(px, y) == magenta);
        if (x > 1 && x < 13 && y > 1 && y < 13) inside.insert(p.index[static_cast<size_t>(y) * p.width + px]);
      }
    EXPECT_EQ(solid > 0, r.box);
    if (r.box) {
      EXPECT_EQ(inside.size(), r.mark ? 2u : 1u);
    }
  }
  // The greyed states differ from the live ones.
  EXPECT_FALSE(p.colour(4 * SETUP_CHECK_SIZE + 1, 1) == p.colour(1 * SETUP_CHECK_SIZE + 1, 1));
}

TEST(IconAndCursor, LargerIconsShowTheSameDesign) {
  const std::vector<uint8_t> small = iconRgba(renderIconCoverage(ICON_SIZE));
  for (int size : LARGE_ICON_SIZES) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> big = iconRgba(renderIconCoverage(size));
    ASSERT_EQ(big.size(), static_cast<size_t>(size) * size * 4);
    // Each pixel of the 32-pixel icon against the big one's pixel at the
    // same place: the same picture, sharper edges aside.
    double difference = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int bx = (x * size + size / 2) / 32, by = (y * size + size / 2) / 32;
        for (int k = 0; k < 4; ++k)
          difference += std::abs(small[(y * 32 + x) * 4 + k] - big[(static_cast<size_t>(by) * size + bx) * 4 + k]);
      }
    EXPECT_LT(difference / (32 * 32 * 4), 12.0);
    // Transparent corners, an opaque middle.
    EXPECT_EQ(big[3], 0);
    EXPECT_EQ(big[(static_cast<size_t>(size / 2) * size + size / 2) * 4 + 3], 255);
  }
}

}  // namespace

// Colour conversions, palette choice (k-means in Oklab seeded by median cut)
// and mapping with ordered dithering only where a gradient would band.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "pictures/pictures.h"

// The sRGB curve is a straight line near black and a power above it; 0.5 becomes about 0.214. The
// input is not clamped, so callers pass 0..1.
float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linearToSrgb(float v) {
  // Colours converted back from Oklab can fall slightly outside 0..1; clamping keeps pow away from
  // negative values and the byte conversion within 0..255.
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
// Rounds to the nearest byte: linear 0.5 gives about 0.7354 in sRGB, times 255 is 187.5, stored as
// 188.
uint8_t linearToByte(float v) { return static_cast<uint8_t>(std::lround(linearToSrgb(v) * 255.0f)); }

// The channels are made linear before weighting. The weights add up to 1, so black gives 0 and
// white gives 1.
double relativeLuminance(Rgb8 c) {
  return 0.2126 * srgbToLinear(c.r / 255.0f) + 0.7152 * srgbToLinear(c.g / 255.0f) +
         0.0722 * srgbToLinear(c.b / 255.0f);
}

// Once this returns true, colour() stays inside both arrays for every pixel of the picture. The
// size must be positive before it is multiplied and compared below.
bool validatePicture(const IndexedPicture& p, ValidationMessage* why) {
  if (p.width <= 0 || p.height <= 0) return fail(why, "picture size %d x %d", p.width, p.height);
  if (p.index.size() != static_cast<size_t>(p.width) * p.height)
    return fail(why, "%zu indices for %d x %d pixels", p.index.size(), p.width, p.height);
  if (p.palette.empty() || p.palette.size() > 256) return fail(why, "palette of %zu colours", p.palette.size());
  for (size_t i = 0; i < p.index.size(); ++i)
    if (p.index[i] >= p.palette.size())
      return fail(why, "pixel %zu uses index %d past the %zu-colour palette", i, p.index[i], p.palette.size());
  return true;
}

namespace {

// An Oklab colour: l is lightness, a and b are the two colour axes. Plain distances here follow
// visible differences better than distances in RGB.
struct Lab {
  float l = 0, a = 0, b = 0;
};

Lab toOklab(ColourF c) {
  // Negative light is cut to zero before mixing. White gives 1 in all three cube roots, so it ends
  // at l near 1 with a and b near 0.
  const float r = std::max(c.r, 0.0f), g = std::max(c.g, 0.0f), b = std::max(c.b, 0.0f);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The inverse of toOklab. A mean of colours may come out a little below 0 or above 1, which
// linearToByte clamps.
ColourF fromOklab(Lab c) {
  const float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  return {4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3,
          -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3,
          -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3};
}

// Squared distance, which is enough for finding the nearest colour; a limit compared with it has
// to be squared as well.
float dist2(const Lab& p, const Lab& q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

struct Sample {
  Lab lab;
  double weight;
};

// Median cut on weighted samples: split the box with the largest weighted
// spread at its weighted median until there are enough boxes.
std::vector<Lab> medianCut(std::vector<Sample> samples, int count) {
  // A half-open range of samples. The boxes never overlap and together cover the whole vector, so
  // sorting inside one leaves the others intact.
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, samples.size()}};
  // Returns the largest weighted sum of squared deviations over the three axes. It is not divided
  // by the weight, so boxes with many pixels are split sooner. Values 0 and 1 with weights 3 and 1
  // give 1 - 1 / 4 = 0.75.
  auto spread = [&](const Box& b, int* axis) {
    double best = -1;
    for (int k = 0; k < 3; ++k) {
      double sw = 0, s = 0, s2 = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        const float v = k == 0 ? samples[i].lab.l : k == 1 ? samples[i].lab.a : samples[i].lab.b;
        sw += samples[i].weight;
        s += samples[i].weight * v;
        s2 += samples[i].weight * v * v;
      }
      const double var = sw > 0 ? (s2 - s * s / sw) : 0;
      if (var > best) {
        best = var;
        *axis = k;
      }
    }
    return best;
  };
  while (static_cast<int>(boxes.size()) < count) {
    int pick = -1, axis = 0;
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int a = 0;
      const double s = spread(boxes[i], &a);
      // Starting from 0 with a strict comparison leaves out boxes without any spread, whose halves
      // would only yield the same colour twice.
      if (s > best) {
        best = s;
        pick = static_cast<int>(i);
        axis = a;
      }
    }
    // Nothing is left to split, so the result has fewer centres than asked for.
    if (pick < 0) break;
    // A copy, because push_back below may move the boxes in memory.
    Box b = boxes[pick];
    auto key = [axis](const Sample& s) { return axis == 0 ? s.lab.l : axis == 1 ? s.lab.a : s.lab.b; };
    std::sort(samples.begin() + b.begin, samples.begin() + b.end,
              [&](const Sample& x, const Sample& y) { return key(x) < key(y); });
    double total = 0;
    for (size_t i = b.begin; i < b.end; ++i) total += samples[i].weight;
    double acc = 0;
    // The cut stays between begin + 1 and end - 1, so neither half is empty. With weights 10, 1, 1
    // it falls after the first sample; with 1, 1, 10 before the last.
    size_t cut = b.begin + 1;
    for (size_t i = b.begin; i < b.end - 1; ++i) {
      acc += samples[i].weight;
      cut = i + 1;
      if (acc >= total / 2) break;
    }
    boxes[pick] = {b.begin, cut};
    boxes.push_back({cut, b.end});
  }
  std::vector<Lab> centres;
  for (const Box& b : boxes) {
    double w = 0, l = 0, a = 0, bb = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      w += samples[i].weight;
      l += samples[i].weight * samples[i].lab.l;
      a += samples[i].weight * samples[i].lab.a;
      bb += samples[i].weight * samples[i].lab.b;
    }
    // The box of an empty sample list has no weight and is dropped here instead of dividing by
    // zero.
    if (w > 0) centres.push_back({static_cast<float>(l / w), static_cast<float>(a / w), static_cast<float>(bb / w)});
  }
  return centres;
}

// Each round assigns every sample to its nearest centre and then moves each centre to the weighted
// mean of its samples. The number of rounds is fixed, with no test for convergence, and ties go to
// the lower index.
void kMeans(const std::vector<Sample>& samples, std::vector<Lab>* centres, int iterations) {
  std::vector<double> sw(centres->size()), sl(centres->size()), sa(centres->size()), sb(centres->size());
  for (int it = 0; it < iterations; ++it) {
    std::fill(sw.begin(), sw.end(), 0);
    std::fill(sl.begin(), sl.end(), 0);
    std::fill(sa.begin(), sa.end(), 0);
    std::fill(sb.begin(), sb.end(), 0);
    for (const Sample& s : samples) {
      size_t best = 0;
      float bd = 1e30f;
      for (size_t c = 0; c < centres->size(); ++c) {
        const float d = dist2(s.lab, (*centres)[c]);
        if (d < bd) {
          bd = d;
          best = c;
        }
      }
      sw[best] += s.weight;
      sl[best] += s.weight * s.lab.l;
      sa[best] += s.weight * s.lab.a;
      sb[best] += s.weight * s.lab.b;
    }
    // A centre that attracted no sample keeps its place, so the number of centres never changes
    // here.
    for (size_t c = 0; c < centres->size(); ++c)
      if (sw[c] > 0)
        (*centres)[c] = {static_cast<float>(sl[c] / sw[c]), static_cast<float>(sa[c] / sw[c]),
                         static_cast<float>(sb[c] / sw[c])};
  }
}

const int kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                           {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                           {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                           {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

// Reduces the pixels to weighted samples, finds the centres, rounds them to a byte palette and
// then maps each pixel to an entry. options.colours must not exceed 256, since indices are stored
// as bytes.
IndexedPicture quantize(const LinearImage& image, const QuantizeOptions& options) {
  // Weighted samples: one per occupied cell of a 6-bit-per-channel sRGB grid,
  // at the mean Oklab colour of the pixels in it.
  std::map<uint32_t, std::array<double, 4>> cells;
  // The Oklab colour of each pixel is kept for the mapping at the end, which uses the pixel's own
  // colour rather than its cell's mean.
  std::vector<Lab> labs(image.px.size());
  for (size_t i = 0; i < image.px.size(); ++i) {
    const ColourF c = image.px[i];
    labs[i] = toOklab(c);
    // Each channel keeps its top six bits, packed into 18: bytes 255, 128, 0 become 63, 32, 0 and
    // the key 260096.
    const uint32_t key = (static_cast<uint32_t>(linearToByte(c.r)) >> 2 << 12) |
                         (static_cast<uint32_t>(linearToByte(c.g)) >> 2 << 6) | (linearToByte(c.b) >> 2);
    // A new cell starts at zero. Slot 0 counts the pixels, the others sum their Oklab values.
    auto& cell = cells[key];
    cell[0] += 1;
    cell[1] += labs[i].l;
    cell[2] += labs[i].a;
    cell[3] += labs[i].b;
  }
  std::vector<Sample> samples;
  samples.reserve(cells.size());
  // The map is walked in key order, so the same image gives the same samples in the same order.
  for (const auto& [key, cell] : cells)
    samples.push_back({{static_cast<float>(cell[1] / cell[0]), static_cast<float>(cell[2] / cell[0]),
                        static_cast<float>(cell[3] / cell[0])},
                       cell[0]});
  // Reserved black takes one of the places, so 256 colours leave 255 for the centres.
  const int wanted = options.colours - (options.reserveBlack ? 1 : 0);
  std::vector<Lab> centres = medianCut(samples, wanted);
  kMeans(samples, &centres, 10);

  IndexedPicture out;
  out.width = image.width;
  out.height = image.height;
  if (options.reserveBlack) out.palette.push_back({0, 0, 0});
  std::vector<Lab> paletteLab;
  // paletteLab has to stay in step with the palette, entry for entry, because the mapping uses one
  // index for both.
  if (options.reserveBlack) paletteLab.push_back({0, 0, 0});
  for (const Lab& c : centres) {
    const ColourF lin = fromOklab(c);
    const Rgb8 p{linearToByte(lin.r), linearToByte(lin.g), linearToByte(lin.b)};
    // Equal bytes would waste an entry; keep the first.
    bool seen = false;
    for (const Rgb8& q : out.palette) seen = seen || q == p;
    if (seen) continue;
    out.palette.push_back(p);
    // The entry is converted back from its rounded bytes, so pixels are matched against the colour
    // actually shown, not the ideal centre.
    paletteLab.push_back(toOklab({srgbToLinear(p.r / 255.0f), srgbToLinear(p.g / 255.0f), srgbToLinear(p.b / 255.0f)}));
  }

  out.index.resize(image.px.size());
  const float span2 = options.ditherSpan * options.ditherSpan;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * image.width + x;
      const Lab& p = labs[i];
      int first = 0, second = 0;
      float d1 = 1e30f, d2 = 1e30f;
      for (size_t c = 0; c < paletteLab.size(); ++c) {
        const float d = dist2(p, paletteLab[c]);
        // Finds the nearest and second nearest entries in one pass: a new nearest pushes the
        // former one down to second place.
        if (d < d1) {
          d2 = d1;
          second = first;
          d1 = d;
          first = static_cast<int>(c);
        } else if (d < d2) {
          d2 = d;
          second = static_cast<int>(c);
        }
      }
      int chosen = first;
      if (options.ditherSpan > 0 && paletteLab.size() > 1) {
        const Lab& a = paletteLab[first];
        const Lab& b = paletteLab[second];
        const float ab2 = dist2(a, b);
        if (ab2 > 0 && ab2 < span2) {
          // The pixel's position along the line from the nearest colour to the second: 0 at the
          // nearest, 1 at the second. It cannot pass 0.5, apart from rounding, because the pixel
          // is closer to the first.
          const float t = ((p.l - a.l) * (b.l - a.l) + (p.a - a.a) * (b.a - a.a) + (p.b - a.b) * (b.b - a.b)) / ab2;
          // Thresholds run from 0.5 / 64 to 63.5 / 64 and repeat every eight pixels. At t = 0.25,
          // 16 of the 64 positions lie below t and take the second colour, which is the wanted
          // quarter.
          const float threshold = (kBayer8[y & 7][x & 7] + 0.5f) / 64.0f;
          if (t > threshold) chosen = second;
        }
      }
      out.index[i] = static_cast<uint8_t>(chosen);
    }
  return out;
}

// Indices are bytes, so 256 flags cover every possible one whatever the palette's size.
int paletteColoursUsed(const IndexedPicture& picture) {
  std::array<bool, 256> used{};
  for (uint8_t i : picture.index) used[i] = true;
  return static_cast<int>(std::count(used.begin(), used.end(), true));
}

BandMeasure measureCharacterBand(const IndexedPicture& picture) {
  // For 512 rows the limits round from 153.6 to 154 and from 460.8 to 461; the lower end is
  // exclusive, leaving 307 rows.
  const int top = static_cast<int>(std::lround(picture.height * CHARACTER_BAND_TOP));
  const int bottom = static_cast<int>(std::lround(picture.height * CHARACTER_BAND_BOTTOM));
  double sum = 0;
  long dark = 0, n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const double l = relativeLuminance(picture.colour(x, y));
      sum += l;
      dark += l < 0.03;
      ++n;
    }
  BandMeasure m;
  // A band without pixels returns all zeros rather than dividing by zero.
  if (n == 0) return m;
  m.meanLuminance = sum / n;
  m.nearBlackFraction = static_cast<double>(dark) / n;
  // Both contrasts come from the mean luminance of the band, not from single pixels. A mean of 0.5
  // gives 11:1 for black and about 1.9:1 for white.
  m.blackContrast = (m.meanLuminance + 0.05) / 0.05;
  m.whiteContrast = 1.05 / (m.meanLuminance + 0.05);
  return m;
}

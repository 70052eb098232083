#include "platform/win32/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace {

// Mitchell-Netravali with B = C = 1/3: sharp at 1.5 and 2 times without the
// ringing of sharper cubics, and no blocks.
double cubic(double x) {
  x = std::fabs(x);
  constexpr double B = 1.0 / 3, C = 1.0 / 3;
  if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0;
}

struct Tap {
  int from;
  std::vector<double> weights;
};

// For each output position the source positions it reads and their weights;
// reading past an edge repeats the edge.
std::vector<Tap> taps(int from, int to) {
  const double scale = static_cast<double>(to) / from;
  const double width = std::max(1.0, 1.0 / scale);  // a wider filter when shrinking
  std::vector<Tap> out(static_cast<size_t>(to));
  for (int d = 0; d < to; ++d) {
    const double centre = (d + 0.5) / scale - 0.5;
    const int first = static_cast<int>(std::floor(centre - 2 * width)) + 1;
    const int last = static_cast<int>(std::ceil(centre + 2 * width)) - 1;
    Tap& t = out[static_cast<size_t>(d)];
    t.from = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const double w = cubic((s - centre) / width);
      t.weights.push_back(w);
      sum += w;
    }
    for (double& w : t.weights) w /= sum;
  }
  return out;
}

}  // namespace

std::vector<uint32_t> scalePicture(const std::vector<uint32_t>& pixels, int width, int height, int toWidth,
                                   int toHeight) {
  if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return {};
  const std::vector<Tap> across = taps(width, toWidth), down = taps(height, toHeight);
  // Rows first into floats, then columns, then back to bytes.
  std::vector<double> rows(static_cast<size_t>(toWidth) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < toWidth; ++x) {
      const Tap& t = across[static_cast<size_t>(x)];
      double c[3] = {};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const int sx = std::clamp(t.from + static_cast<int>(k), 0, width - 1);
        const uint32_t p = pixels[static_cast<size_t>(y) * width + sx];
        for (int ch = 0; ch < 3; ++ch) c[ch] += t.weights[k] * ((p >> (16 - 8 * ch)) & 0xff);
      }
      for (int ch = 0; ch < 3; ++ch) rows[(static_cast<size_t>(y) * toWidth + x) * 3 + ch] = c[ch];
    }
  std::vector<uint32_t> out(static_cast<size_t>(toWidth) * toHeight);
  for (int y = 0; y < toHeight; ++y) {
    const Tap& t = down[static_cast<size_t>(y)];
    for (int x = 0; x < toWidth; ++x) {
      double c[3] = {};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const int sy = std::clamp(t.from + static_cast<int>(k), 0, height - 1);
        for (int ch = 0; ch < 3; ++ch) c[ch] += t.weights[k] * rows[(static_cast<size_t>(sy) * toWidth + x) * 3 + ch];
      }
      uint32_t p = 0;
      for (int ch = 0; ch < 3; ++ch)
        p |= static_cast<uint32_t>(std::clamp(std::lround(c[ch]), 0L, 255L)) << (16 - 8 * ch);
      out[static_cast<size_t>(y) * toWidth + x] = p;
    }
  }
  return out;
}

int scaleForDpi(int length, int dpi) {
  if (dpi <= 0) dpi = 96;
  return static_cast<int>((static_cast<long long>(length) * dpi + 48) / 96);
}

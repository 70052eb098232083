#pragma once
// Small painting kit for the backgrounds: noise, colour helpers and the
// recurring elements (sky, clouds, ridges, water, flowers).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictures/pictures.h"

namespace scene {

inline uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
// 0..1 from a hash.
inline float unit(uint32_t h) { return (h & 0xffffff) / 16777216.0f; }

inline float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Gradient noise, about -1..1.
inline float noise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float dx = x - fx, dy = y - fy;
  auto grad = [&](int cx, int cy, float px, float py) {
    const float a = unit(hash3(cx, cy, seed)) * 6.2831853f;
    return std::cos(a) * px + std::sin(a) * py;
  };
  const float n00 = grad(ix, iy, dx, dy), n10 = grad(ix + 1, iy, dx - 1, dy);
  const float n01 = grad(ix, iy + 1, dx, dy - 1), n11 = grad(ix + 1, iy + 1, dx - 1, dy - 1);
  const float u = fade(dx), v = fade(dy);
  return 1.4f * ((n00 + (n10 - n00) * u) + ((n01 + (n11 - n01) * u) - (n00 + (n10 - n00) * u)) * v);
}

inline float fbm(float x, float y, int octaves, uint32_t seed, float gain = 0.5f) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave turned a little so the lattice never lines up.
    const float rx = x * 0.8f - y * 0.6f, ry = x * 0.6f + y * 0.8f;
    sum += amp * noise(rx, ry, seed + o * 101);
    norm += amp;
    amp *= gain;
    x = rx * 2.03f + 17.1f;
    y = ry * 2.03f - 9.7f;
  }
  return sum / norm;
}

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smooth(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// sRGB hex to linear light.
inline ColourF hex(uint32_t rgb) {
  return {srgbToLinear(((rgb >> 16) & 0xff) / 255.0f), srgbToLinear(((rgb >> 8) & 0xff) / 255.0f),
          srgbToLinear((rgb & 0xff) / 255.0f)};
}
inline ColourF mix(ColourF a, ColourF b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline ColourF operator*(ColourF a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline ColourF operator*(ColourF a, ColourF b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline ColourF operator+(ColourF a, ColourF b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// Gradient through stops at positions 0..1 (increasing), smooth between.
struct Stop {
  float at;
  ColourF colour;
};
template <size_t N>
ColourF ramp(const Stop (&stops)[N], float t) {
  if (t <= stops[0].at) return stops[0].colour;
  for (size_t i = 1; i < N; ++i)
    if (t <= stops[i].at) {
      const float f = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return mix(stops[i - 1].colour, stops[i].colour, f * f * (3 - 2 * f));
    }
  return stops[N - 1].colour;
}

// One pixel, in picture units (0..1 across), and its size.
constexpr float PX = 1.0f / BACKGROUND_SIZE;

// A ridge line: the v of its crest at u.
struct Ridge {
  float base, amplitude, frequency;
  uint32_t seed;
  float crest(float u) const {
    return base - amplitude * clamp01(0.5f + 1.1f * fbm(u * frequency, 0.37f * seed, 5, seed, 0.5f));
  }
};

// A soft-edged cumulus: puffs over a flat base, shaded from the light.
struct Puff {
  float u, v, r;
};
struct Cumulus {
  Puff puffs[14];
  int count;
  float base;  // v of the flat underside
  uint32_t seed;
};

inline Cumulus makeCumulus(float cu, float base, float width, float height, int count, uint32_t seed) {
  Cumulus c{};
  c.count = std::min(count, 14);
  c.base = base;
  c.seed = seed;
  for (int i = 0; i < c.count; ++i) {
    const float t = c.count == 1 ? 0.5f : static_cast<float>(i) / (c.count - 1);
    const float across = (t - 0.5f) * width * (0.85f + 0.2f * unit(hash3(i, 1, seed)));
    // Taller towers in the middle, a domed outline.
    const float dome = std::sqrt(std::max(0.0f, 1.0f - 4.0f * (t - 0.5f) * (t - 0.5f)));
    const float r = height * (0.28f + 0.32f * dome) * (0.75f + 0.5f * unit(hash3(i, 2, seed)));
    const float lift = height * dome * (0.35f + 0.45f * unit(hash3(i, 3, seed)));
    c.puffs[i] = {cu + across, base - lift - r * 0.25f, r};
  }
  return c;
}

// Soft union of the puffs: a blob field that is about 1 on a puff's rim.
inline float cumulusField(const Cumulus& c, float u, float v) {
  float f = 0;
  for (int i = 0; i < c.count; ++i) {
    const Puff& p = c.puffs[i];
    const float dx = (u - p.u) / p.r, dy = (v - p.v) / (p.r * 0.85f);
    f += std::exp(-(dx * dx + dy * dy) * 2.4f);
  }
  return f;
}

// Coverage 0..1 and light 0..1 of a cumulus at (u, v); (lightU, lightV)
// points towards the light.
inline void cumulusAt(const Cumulus& c, float u, float v, float lightU, float lightV, float* alpha, float* light) {
  const float detail = fbm(u * 38.0f, v * 38.0f, 4, c.seed) * 0.22f + fbm(u * 11.0f, v * 11.0f, 3, c.seed + 7) * 0.14f;
  const float f = cumulusField(c, u, v) + detail;
  float a = smooth(0.3f, 0.5f, f);
  // A flat underside, softly frayed.
  a *= smooth(c.base + 0.006f, c.base - 0.016f, v + fbm(u * 25.0f, 3.0f, 3, c.seed + 3) * 0.006f);
  *alpha = a;
  if (a <= 0) {
    *light = 0;
    return;
  }
  // Thinner towards the light means lit: compare with a step that way.
  const float step = 0.018f;
  const float towards = cumulusField(c, u + lightU * step, v + lightV * step) +
                        fbm((u + lightU * step) * 38.0f, (v + lightV * step) * 38.0f, 4, c.seed) * 0.22f;
  const float lit = clamp01(0.55f + 1.1f * (f - towards));
  const float height = clamp01((c.base - v) * 14.0f);
  *light = clamp01(0.3f * lit + 0.45f * lit * height + 0.3f * height + 0.1f);
}

// A billowing cumulus: a row of flattened puffs along a soft base with
// towers of smaller puffs heaped on them, so the top is irregular and the
// underside flat but not cut.
struct Billow {
  Puff puffs[48];
  int count = 0;
  float base = 0, height = 0;
  float u0 = 0, u1 = 0, v0 = 0;  // bounds, for skipping
  uint32_t seed = 0;
};

inline Billow makeBillow(float cu, float base, float width, float height, uint32_t seed) {
  Billow c;
  c.base = base;
  c.height = height;
  c.seed = seed;
  auto rnd = [&](int i, int k) { return unit(hash3(i, k, seed)); };
  auto add = [&](float u, float v, float r) {
    if (c.count < 48) c.puffs[c.count++] = {u, v, r};
  };
  const int row = 5 + static_cast<int>(rnd(0, 0) * 4);
  for (int i = 0; i < row; ++i) {
    const float t = (i + 0.5f) / row;
    const float taper = 1.0f - 0.55f * std::fabs(2 * t - 1);
    const float r = height * (0.2f + 0.12f * rnd(i, 1)) * (0.6f + 0.4f * taper);
    add(cu + (t - 0.5f) * width + (rnd(i, 2) - 0.5f) * width * 0.08f, base - r * 0.55f, r);
  }
  // Towers: a few stacks, the tallest not always in the middle.
  const int towers = 2 + static_cast<int>(rnd(1, 0) * 3);
  for (int k = 0; k < towers; ++k) {
    const float t = 0.2f + 0.6f * rnd(k, 10);
    const float lift = height * (0.35f + 0.65f * rnd(k, 11)) * (1.0f - 0.6f * std::fabs(2 * t - 1));
    float u = cu + (t - 0.5f) * width, v = base - height * 0.25f;
    float r = height * (0.24f + 0.1f * rnd(k, 12));
    const float lean = (rnd(k, 13) - 0.5f) * 0.5f;
    for (int j = 0; j < 6 && base - v < lift; ++j) {
      add(u, v, r);
      // Side puffs make the cauliflower outline.
      const float side = (rnd(k * 8 + j, 14) < 0.5f ? -1.0f : 1.0f) * r * (0.7f + 0.3f * rnd(k * 8 + j, 15));
      add(u + side, v + r * 0.25f, r * (0.55f + 0.25f * rnd(k * 8 + j, 16)));
      u += r * lean;
      v -= r * (0.6f + 0.25f * rnd(k * 8 + j, 17));
      r *= 0.78f + 0.12f * rnd(k * 8 + j, 18);
    }
  }
  c.u0 = 1e9f;
  c.u1 = -1e9f;
  c.v0 = 1e9f;
  for (int i = 0; i < c.count; ++i) {
    c.u0 = std::min(c.u0, c.puffs[i].u - c.puffs[i].r * 1.4f);
    c.u1 = std::max(c.u1, c.puffs[i].u + c.puffs[i].r * 1.4f);
    c.v0 = std::min(c.v0, c.puffs[i].v - c.puffs[i].r * 1.4f);
  }
  return c;
}

inline float billowField(const Billow& c, float u, float v) {
  float f = 0;
  for (int i = 0; i < c.count; ++i) {
    const Puff& p = c.puffs[i];
    const float dx = (u - p.u) / p.r, dy = (v - p.v) / (p.r * 0.9f);
    const float d2 = dx * dx + dy * dy;
    if (d2 < 6.0f) f += std::exp(-d2 * 2.2f);
  }
  return f;
}

// Coverage and light of a billow at (u, v): light 1 on the sunlit domes,
// low in the self-shadowed folds and towards the grey underside.
inline void billowAt(const Billow& c, float u, float v, float lightU, float lightV, float* alpha, float* light,
                     float* underside) {
  *alpha = 0;
  *light = 0;
  *underside = 0;
  if (u < c.u0 || u > c.u1 || v < c.v0 || v > c.base + 0.02f) return;
  const float up = clamp01((c.base - v) / c.height);  // 0 at the base, 1 up the towers
  const float detail =
      fbm(u * 42.0f, v * 42.0f, 4, c.seed) * (0.12f + 0.16f * up) + fbm(u * 13.0f, v * 13.0f, 3, c.seed + 7) * 0.12f;
  const float f = billowField(c, u, v) + detail;
  float a = smooth(0.32f, 0.52f, f);
  // A soft, slightly ragged base rather than a cut.
  const float fray = fbm(u * 30.0f, v * 6.0f, 3, c.seed + 3) * 0.008f;
  a *= smooth(c.base + 0.012f, c.base - 0.02f, v + fray);
  if (a <= 0) return;
  *alpha = a;
  // Density met on the way towards the light.
  float shade = 0;
  for (int s = 1; s <= 3; ++s) {
    const float q = 0.012f * s;
    shade += billowField(c, u + lightU * q, v + lightV * q);
  }
  const float lit = std::exp(-0.45f * shade);
  *underside = smooth(0.35f, 0.0f, up);
  *light = clamp01(0.25f + 0.85f * lit) * (1.0f - 0.35f * *underside);
}

// Density of soft cloud streaks on a receding plane above the horizon.
inline float planeClouds(float u, float v, float horizon, float cover, float stretch, uint32_t seed) {
  const float h = horizon - v;
  if (h <= 0.002f) return 0;
  const float z = 0.08f / h;
  const float x = (u - 0.5f) * z * 3.0f, y = z;
  const float d = fbm(x * 1.2f / stretch, y * 2.2f, 6, seed, 0.55f) * 0.5f + 0.5f;
  const float fadeNear = smooth(0.0f, 0.08f, h);  // thin out into the haze
  return smooth(cover, cover + 0.22f, d) * fadeNear;
}

// A flower field: a speck per cell of a grid that grows towards the viewer.
// Flowers of a kind grow together, so each patch of the field takes one
// colour of the list (with the odd one of another); returns coverage and
// writes the flower's colour.
inline float flowerAt(float u, float v, float top, uint32_t seed, const ColourF* colours, int colourCount,
                      float density, ColourF* colour) {
  if (v <= top) return 0;
  const float span = 1.0f - top;
  // Cells grow from 2.5 pixels at the top to 13.5 at the bottom. Their rows
  // are laid by the integral of 1 / cell height, so that each row has one
  // height and one width and a flower is never cut by the next row's grid.
  constexpr float A = 2.5f, B = 11.0f;
  const float ka = std::sqrt(A * B), kb = std::sqrt(B / A);
  auto rowDepth = [&](int row) { return std::tan(static_cast<float>(row) * PX * ka / span) / kb; };
  const float depth = clamp01((v - top) / span);
  const int cy = static_cast<int>(std::floor(span / (PX * ka) * std::atan(depth * kb)));
  float best = 0;
  for (int oy = -1; oy <= 1; ++oy) {
    const int row = cy + oy;
    if (row < 0) continue;
    const float d0 = rowDepth(row), d1 = rowDepth(row + 1);
    if (d0 > 1.2f) continue;
    const float dc = 0.5f * (d0 + d1);
    const float cell = (A + B * dc * dc) * PX;
    const float sizePx = 0.45f + 2.6f * dc * dc;
    const float v0 = top + span * d0, v1 = top + span * d1;
    const int cx = static_cast<int>(std::floor(u / cell));
    for (int ox = -1; ox <= 1; ++ox) {
      const uint32_t h = hash3(cx + ox, row, seed);
      if (unit(h) > density) continue;
      const float fu = (cx + ox + unit(h * 7u + 1)) * cell, fv = v0 + (v1 - v0) * unit(h * 13u + 5);
      const float d = std::sqrt((u - fu) * (u - fu) + (v - fv) * (v - fv)) / PX;
      const float r = sizePx * (0.7f + 0.6f * unit(h * 3u + 9));
      const float a = clamp01(r + 0.5f - d);
      if (a > best) {
        best = a;
        // Patches a few dozen pixels across, wider than deep as the field lies.
        const float pu = fu / (0.09f + 0.08f * dc), pv = fv / (0.03f + 0.08f * dc);
        const float kind = clamp01(noise(pu, pv, seed + 5) * 0.9f + 0.5f);
        const int patch = static_cast<int>(kind * colourCount * 0.999f);
        const bool stray = unit(h * 17u + 3) < 0.05f;
        *colour =
            colours[(stray ? (h >> 24) : static_cast<uint32_t>(std::clamp(patch, 0, colourCount - 1))) % colourCount];
      }
    }
  }
  return best;
}

// Blades of grass standing up out of a field from v = top to the bottom
// edge, coarser towards us: rows 1.2 pixels deep at the top, 9 at the
// bottom, laid by the integral of 1 / row depth so that each row has one
// depth; rooted(u, v) says where a blade may grow. Returns the coverage and
// writes the blade's light 0..1 (root to tip) in *light.
// Coverage at (u, v) of one blade rooted at (ru, rv), leaning by angle
// (radians from upright), l long, curving over by bend of its length at the
// tip, rootWidth pixels wide at the root and narrowing by taper to the tip;
// *along gets how far up the blade the point is (0 root, 1 tip).
inline float bladeCover(float u, float v, float ru, float rv, float angle, float l, float bend, float rootWidth,
                        float taper, float* along) {
  const float tu = std::sin(angle) * l, tv = -std::cos(angle) * l;
  const float t = clamp01(((u - ru) * tu + (v - rv) * tv) / (l * l));
  const float over = bend * t * t * l * (angle > 0 ? 1.0f : -1.0f);
  const float du = u - (ru + tu * t + over), dv = v - (rv + tv * t);
  const float dist = std::sqrt(du * du + dv * dv) / PX;
  const float width = rootWidth * (1.0f - taper * t);
  *along = t;
  return clamp01(width + 0.5f - dist);
}

// The rows of such a field: the row at depth d (0 at top, 1 at the bottom
// edge) and the depth of row r; size(d) is a row's depth in u.
struct GrassRows {
  static constexpr float S0 = 1.2f * PX, K = 6.5f;
  float span;
  explicit GrassRows(float top) : span(1.0f - top) {}
  float rowAt(float d) const { return std::log(1.0f + K * d) * span / (K * S0); }
  float depthOf(float r) const { return (std::exp(r * K * S0 / span) - 1.0f) / K; }
  static float size(float d) { return S0 * (1.0f + K * d); }
};

template <class Rooted>
float grassBladesAt(float u, float v, float top, uint32_t seed, Rooted rooted, float* light) {
  const GrassRows rows(top);
  const float span = rows.span;
  auto rowAt = [&](float d) { return rows.rowAt(d); };
  auto depthOf = [&](float r) { return rows.depthOf(r); };
  *light = 0;
  if (v < top) return 0;
  const int row = static_cast<int>(std::floor(rowAt((v - top) / span)));
  float cover = 0;
  for (int r = row; r <= row + 4; ++r) {
    const float d = depthOf(static_cast<float>(r) + 0.5f);
    if (d > 1.1f) break;
    const float size = GrassRows::size(d);
    const float cell = 0.7f * size, len = 2.6f * size;
    const int cx = static_cast<int>(std::floor(u / cell));
    for (int k = cx - 2; k <= cx + 2; ++k) {
      const uint32_t h = hash3(k, r, seed);
      if (unit(h) > 0.75f) continue;
      const float ru = (k + unit(h * 3u)) * cell;
      const float rv = top + span * depthOf(static_cast<float>(r) + unit(h * 5u));
      // Clumps: blades gather where a slow noise says the grass is lush.
      if (fbm(ru * 30.0f, rv * 60.0f, 2, seed + 1) < -0.25f + 0.5f * unit(h * 13u)) continue;
      const float l = len * (0.55f + 0.45f * unit(h * 7u));
      const float angle = (unit(h * 11u) - 0.5f) * 0.9f + 0.1f;
      float t;
      const float a = bladeCover(u, v, ru, rv, angle, l, 0.2f, 0.35f + 0.5f * d, 0.75f, &t);
      if (a > cover && rooted(ru, rv)) {
        cover = a;
        *light = clamp01(t * (0.7f + 0.3f * unit(h * 17u)));
      }
    }
  }
  return cover * smooth(0.02f, 0.25f, (v - top) / span);
}

}  // namespace scene

// The four backgrounds, painted back to front per pixel in linear light.
// All share a horizon near 56 % of the height so cross-fades sit well, and
// all keep the band the character walks across light.
#include <vector>

#include "pictures/pictures.h"
#include "pictures/scene_kit.h"

using namespace scene;

namespace {

constexpr float HORIZON = 0.56f;

// Layered hills with haze by distance and mist gathering at their feet.
struct HillLayer {
  Ridge ridge;
  ColourF colour;
  float haze;  // 0 near, 1 lost in the haze
  float mist;  // how much mist lies at its foot
};

ColourF hillColour(const HillLayer& l, float u, float v, ColourF haze, ColourF mistColour, uint32_t seed) {
  const float crest = l.ridge.crest(u);
  const float below = v - crest;
  // Texture: fields, woods, folds; weaker with distance.
  const float tex = fbm(u * 60.0f, v * 140.0f, 4, seed) * 0.5f + fbm(u * 9.0f, v * 22.0f, 3, seed + 5) * 0.5f;
  ColourF c = l.colour * (1.0f + tex * 0.22f * (1.0f - l.haze));
  // Lighter near the crest where the low sun catches it.
  c = c * (1.0f + 0.18f * (1.0f - smooth(0.0f, 0.03f, below)));
  c = mix(c, haze, l.haze);
  c = mix(c, mistColour, l.mist * smooth(0.01f, 0.1f, below));
  return c;
}

void paintHillsAt(float u, float v, const HillLayer* layers, int count, ColourF haze, ColourF mist, ColourF* c) {
  for (int i = 0; i < count; ++i) {
    const float crest = layers[i].ridge.crest(u);
    const float a = smooth(crest - 0.6f * PX, crest + 0.6f * PX, v);
    if (a > 0) *c = mix(*c, hillColour(layers[i], u, v, haze, mist, 300 + i * 17), a);
  }
}

// Dawn over hills: a low sun in a peach sky, misty layered hills, a light
// meadow in front with a scatter of flowers.
ColourF dawnHills(float u, float v) {
  const float sunU = 0.66f, sunV = 0.468f;
  const float du = (u - sunU), dv = (v - sunV) * 1.1f;
  const float d = std::sqrt(du * du + dv * dv);
  const Stop sky[] = {{0.0f, hex(0x6d8cc4)}, {0.28f, hex(0xa3b5d8)}, {0.42f, hex(0xe3c9cf)}, {0.52f, hex(0xfbd9b4)},
                      {0.58f, hex(0xffe6c2)}};
  ColourF c = ramp(sky, v);
  // Warm bloom round the sun, wider along the horizon.
  const float bloom = std::exp(-d / 0.045f) * 0.9f + std::exp(-std::sqrt(du * du * 0.35f + dv * dv * 2.5f) / 0.2f) * 0.45f;
  c = c + hex(0xffc788) * bloom;
  c = mix(c, hex(0xfff8ea), smooth(0.021f, 0.017f, d));
  // Thin stratus, lit pink from below.
  const float cl = planeClouds(u, v, HORIZON - 0.02f, 0.55f, 4.0f, 11);
  const ColourF cloudLit = mix(hex(0xf2b2a6), hex(0xfff0da), clamp01(1.0f - d * 3.0f));
  c = mix(c, cloudLit, cl * 0.8f);

  const ColourF haze = mix(hex(0xe9d2cf), hex(0xffdcb4), clamp01(1.0f - std::fabs(du) * 2.2f));
  const ColourF mist = hex(0xf7e9e0);
  static const HillLayer layers[] = {
      {{0.525f, 0.06f, 3.0f, 21}, hex(0x8f8fb8), 0.6f, 0.25f},
      {{0.56f, 0.065f, 2.2f, 22}, hex(0x7d95aa), 0.45f, 0.45f},
      {{0.615f, 0.07f, 1.7f, 23}, hex(0x6f9470), 0.25f, 0.4f},
      {{0.69f, 0.07f, 1.2f, 24}, hex(0x86ab5a), 0.1f, 0.25f},
  };
  paintHillsAt(u, v, layers, 4, haze, mist, &c);
  // A row of trees along the third ridge.
  {
    const Ridge& r = layers[2].ridge;
    const float cellW = 0.012f;
    const int k = static_cast<int>(std::floor(u / cellW));
    for (int o = -1; o <= 1; ++o) {
      const uint32_t h = hash3(k + o, 0, 77);
      const float centre = (k + o + 0.5f) * cellW;
      if (centre < 0.08f || centre > 0.5f || unit(h) < 0.35f) continue;
      const float tr = cellW * (0.45f + 0.35f * unit(h * 5u));
      const float base = r.crest(centre) + 0.004f;
      const float dx = (u - centre) / tr, dy = (v - (base - tr * 1.1f)) / (tr * 1.25f);
      const float inside = 1.0f - std::sqrt(dx * dx + dy * dy) + fbm(u * 300.0f, v * 300.0f, 2, 5) * 0.15f;
      const float a = smooth(-0.04f, 0.04f, inside) * (v < base + 0.002f ? 1.0f : 0.0f);
      if (a > 0) {
        ColourF tree = mix(hex(0x5d7c5a), hex(0x8da277), clamp01(0.5f + 0.5f * dx));
        tree = mix(tree, haze, 0.3f);
        c = mix(c, tree, a);
      }
    }
  }
  // The meadow in front.
  const Ridge meadow{0.81f, 0.06f, 0.8f, 25};
  const float mc = meadow.crest(u);
  const float ma = smooth(mc - 0.6f * PX, mc + 0.6f * PX, v);
  if (ma > 0) {
    const float depth = clamp01((v - mc) / (1.0f - mc));
    const float grass = fbm(u * (90.0f + 250.0f * depth), v * 30.0f, 4, 31) * 0.5f + fbm(u * 8.0f, v * 8.0f, 3, 32) * 0.5f;
    ColourF m = mix(hex(0xb4c878), hex(0x98b65e), depth) * (1.0f + 0.2f * grass);
    m = mix(m, hex(0xf3dcae), 0.18f * (1.0f - depth));  // the sun's haze over the near field
    static const ColourF flowers[] = {hex(0xfff6e0), hex(0xf7d35a), hex(0xe7a9c4), hex(0xfff6e0)};
    ColourF fc;
    const float fa = flowerAt(u, v, mc, 41, flowers, 4, 0.22f, &fc);
    m = mix(m, fc, fa * 0.9f);
    c = mix(c, m, ma);
  }
  return c;
}

// Seaside: a clear afternoon, fair-weather clouds, a headland with a
// lighthouse, turquoise water and a wide pale beach.
ColourF seaside(float u, float v) {
  const Stop sky[] = {{0.0f, hex(0x4f88cc)}, {0.3f, hex(0x86b2dc)}, {0.5f, hex(0xc5dcef)}, {0.56f, hex(0xe4eef4)}};
  ColourF c = ramp(sky, v);
  // Glow from the sun high at the top left.
  c = c + hex(0xfff1d6) * (0.35f * std::exp(-std::sqrt(u * u + v * v) / 0.25f));
  static const Cumulus clouds[] = {
      makeCumulus(0.22f, 0.42f, 0.26f, 0.11f, 9, 51), makeCumulus(0.70f, 0.30f, 0.30f, 0.13f, 10, 52),
      makeCumulus(0.92f, 0.49f, 0.16f, 0.05f, 7, 53), makeCumulus(0.50f, 0.505f, 0.12f, 0.035f, 6, 54),
      makeCumulus(0.05f, 0.51f, 0.10f, 0.03f, 5, 55)};
  for (const Cumulus& cl : clouds) {
    if (v > cl.base + 0.01f) continue;
    float a, l;
    cumulusAt(cl, u, v, -0.6f, -0.8f, &a, &l);
    if (a <= 0) continue;
    const ColourF cc = mix(hex(0xa7b8cf), hex(0xfdfdfb), l);
    c = mix(c, mix(cc, hex(0xdde8f0), clamp01((cl.base - 0.3f) * 2.5f)), a);
  }
  // Headland on the left.
  auto landTop = [](float x) {
    const float rise = smooth(0.40f, 0.30f, x) * (0.07f + 0.035f * smooth(0.32f, 0.0f, x));
    return HORIZON - rise - 0.008f * fbm(x * 14.0f, 1.0f, 4, 61) * smooth(0.42f, 0.3f, x);
  };
  const float land = landTop(u);
  if (v > land - 0.6f * PX && v < HORIZON + 0.02f) {
    const float a = smooth(land - 0.6f * PX, land + 0.6f * PX, v);
    const float face = smooth(0.006f, 0.02f, v - land);  // grassy top, then the cliff
    const float strata = fbm(u * 30.0f, v * 260.0f, 3, 62);
    ColourF top = hex(0x86a56a) * (1.0f + 0.15f * fbm(u * 90.0f, v * 90.0f, 3, 63));
    ColourF cliff = mix(hex(0xd9c7a4), hex(0xb8a383), 0.5f + 0.5f * strata);
    ColourF h = mix(top, cliff, face);
    h = mix(h, hex(0xc9dbe6), 0.35f);
    c = mix(c, h, a);
    // The lighthouse.
    const float lu = 0.24f, lw = 0.0075f;
    const float lt = landTop(lu) + 0.002f;
    const float top2 = lt - 0.05f;
    const float half = lw * (1.0f - 0.25f * (lt - v) / 0.05f);
    if (v > top2 - 0.012f && v < lt + 0.002f) {
      const float inTower = smooth(half + 0.5f * PX, half - 0.5f * PX, std::fabs(u - lu)) * smooth(top2 - 0.5f * PX, top2 + 0.5f * PX, v);
      const bool band = std::fmod((v - top2) / 0.012f, 2.0f) < 1.0f && v > top2 + 0.004f;
      ColourF t = band ? hex(0xd2584c) : hex(0xf7f4ee);
      t = t * (0.8f + 0.3f * clamp01((lu - u) / half * 0.5f + 0.5f));
      c = mix(c, mix(t, hex(0xc9dbe6), 0.2f), inTower);
      // Lamp room and roof.
      const float room = smooth(lw * 0.7f + 0.5f * PX, lw * 0.7f - 0.5f * PX, std::fabs(u - lu)) *
                         smooth(top2 - 0.009f, top2 - 0.008f, v) * smooth(top2 + 0.0005f, top2 - 0.0005f, v);
      c = mix(c, hex(0xfff2b0), room);
      const float roofW = lw * 0.9f * clamp01((v - (top2 - 0.016f)) / 0.007f);
      const float roof = smooth(roofW + 0.5f * PX, roofW - 0.5f * PX, std::fabs(u - lu)) *
                         smooth(top2 - 0.0095f, top2 - 0.0085f, 2 * top2 - 0.0175f - v + 0.0005f);
      c = mix(c, hex(0x8a4a44), roof * (v < top2 - 0.008f ? 1.0f : 0.0f));
    }
  }
  // The sea.
  const float shore = 0.735f + 0.018f * fbm(u * 3.0f, 2.0f, 4, 71) + 0.006f * fbm(u * 17.0f, 4.0f, 3, 72);
  if (v >= HORIZON && v < shore + 0.02f) {
    const float depth = clamp01((v - HORIZON) / (shore - HORIZON));
    const float z = 0.05f / (v - HORIZON + 0.004f);
    const float waves = fbm(u * z * 60.0f / (1.0f + z), z * 8.0f, 4, 73);
    const Stop sea[] = {{0.0f, hex(0x7fb0c6)}, {0.35f, hex(0x3b93ad)}, {0.8f, hex(0x48abb6)}, {1.0f, hex(0x7fd0c8)}};
    ColourF s = ramp(sea, depth);
    s = s * (1.0f + 0.16f * waves);
    // Sky reflected where the water looks flat to us.
    s = mix(s, hex(0xd8e8f2), 0.35f * (1.0f - depth) * (1.0f - depth));
    // Sparkle on the wave crests.
    const float glint = smooth(0.55f, 0.8f, fbm(u * 420.0f, v * 90.0f * (1.0f + 2.0f * (1.0f - depth)), 2, 74)) * (1.0f - depth) * 0.7f;
    s = mix(s, hex(0xfcfcf6), glint);
    // Foam where the waves break on the sand.
    const float foam = smooth(0.012f, 0.0f, shore - v) * (0.6f + 0.4f * fbm(u * 80.0f, v * 200.0f, 3, 75));
    s = mix(s, hex(0xf4f7f2), clamp01(foam));
    c = mix(c, s, v < HORIZON + 0.5f * PX ? 0.5f : 1.0f);
  }
  // A sail far out, a small white triangle with a hull.
  {
    const float su = 0.735f, sb = HORIZON + 0.0035f;
    const float t = (sb - v) / 0.024f;
    if (t > 0 && t < 1) {
      const float half = 0.0065f * (1.0f - t);
      const float a = smooth(half + 0.5f * PX, half - 0.5f * PX, u - su + half) * smooth(su - half - PX, su - half, u);
      c = mix(c, mix(hex(0xfbfaf4), hex(0xc9dbe6), 0.15f), a * (u >= su - 2 * half - PX ? 1.0f : 0.0f));
    }
    const float hull = smooth(0.007f, 0.006f, std::fabs(u - su + 0.0005f)) * smooth(sb - 0.0005f, sb, v) * smooth(sb + 0.003f, sb + 0.002f, v);
    c = mix(c, hex(0x6d7f90), hull);
  }
  // The beach.
  if (v >= shore) {
    const float a = smooth(shore, shore + PX, v);
    const float depth = clamp01((v - shore) / (1.0f - shore));
    const float wet = smooth(0.03f, 0.0f, v - shore);
    const float ripple = fbm(u * (60.0f + 80.0f * depth), v * (260.0f - 120.0f * depth), 3, 81);
    ColourF sand = mix(hex(0xf0dcb4), hex(0xe6cc9c), depth) * (1.0f + 0.07f * ripple + 0.05f * fbm(u * 6.0f, v * 6.0f, 3, 82));
    sand = mix(sand, hex(0xc8b08c), wet * 0.7f);
    sand = mix(sand, hex(0xd6e4e8), wet * 0.25f);
    // Pebbles and shells, a few.
    static const ColourF bits[] = {hex(0xfaf4e8), hex(0xc9b7a0), hex(0xe8d6c6)};
    ColourF pc;
    const float pa = flowerAt(u, v, shore, 83, bits, 3, 0.05f, &pc);
    sand = mix(sand, pc, pa * 0.8f);
    c = mix(c, sand, a);
  }
  return c;
}

// Town at dusk: a rose and gold sky, a skyline across still water, and a
// pale stone quay in front.
struct Building {
  float u0, u1, top;
  int roof;  // 0 flat, 1 gable, 2 dome, 3 spire
  float shade;
};

std::vector<Building> makeSkyline() {
  std::vector<Building> b;
  float u = -0.02f;
  uint32_t n = 0;
  while (u < 1.02f) {
    const uint32_t h = hash3(static_cast<int>(n), 5, 901);
    const float w = 0.018f + 0.035f * unit(h);
    float height = 0.018f + 0.05f * unit(h * 3u) * (0.5f + 0.5f * std::sin(u * 7.0f + 1.0f));
    int roof = static_cast<int>((h >> 20) % 3 == 0 ? 1 : 0);
    if (n == 17) {  // the church
      roof = 3;
      height = 0.07f;
    }
    if (n == 9) {
      roof = 2;
      height = 0.06f;
    }
    const float bw = roof == 3 ? 0.03f : roof == 2 ? 0.04f : w;
    b.push_back({u, u + bw, HORIZON - height, roof, unit(h * 11u)});
    u += bw;
    ++n;
  }
  return b;
}

// Skyline coverage and colour at (u, v) above the water line.
float skylineAt(const std::vector<Building>& city, float u, float v, ColourF glow, ColourF* colour) {
  for (const Building& b : city) {
    if (u < b.u0 || u >= b.u1) continue;
    const float mid = 0.5f * (b.u0 + b.u1), half = 0.5f * (b.u1 - b.u0);
    float top = b.top;
    if (b.roof == 1) top -= 0.012f * (1.0f - std::fabs(u - mid) / half);
    if (b.roof == 2) top -= 0.03f * std::sqrt(std::max(0.0f, 1.0f - (u - mid) * (u - mid) / (half * half * 0.5f)));
    if (b.roof == 3) top -= 0.05f * std::max(0.0f, 1.0f - std::fabs(u - mid) / (half * 0.55f));
    const float a = smooth(top - 0.5f * PX, top + 0.5f * PX, v);
    if (a <= 0) return 0;
    ColourF c = mix(hex(0x7a6f94), hex(0x8d7ea0), b.shade);
    c = mix(c, glow, 0.25f * smooth(b.top + 0.04f, b.top, v));
    // Lit windows on a grid, some on, some off.
    const float wx = (u - b.u0) / 0.0065f, wy = (v - b.top) / 0.009f;
    const int ix = static_cast<int>(wx), iy = static_cast<int>(wy);
    const float fx = wx - ix, fy = wy - iy;
    if (v > b.top + 0.006f && v < HORIZON - 0.006f && fx > 0.35f && fx < 0.75f && fy > 0.3f && fy < 0.8f &&
        unit(hash3(ix + static_cast<int>(b.u0 * 1e4f), iy, 902)) < 0.33f)
      c = hex(0xffd68a);
    *colour = c;
    return a;
  }
  return 0;
}

ColourF duskSky(float u, float v) {
  const Stop sky[] = {{0.0f, hex(0x55578f)}, {0.2f, hex(0x9c83b4)}, {0.36f, hex(0xe9a29a)},
                      {0.47f, hex(0xfbbf8e)}, {0.56f, hex(0xffdca0)}};
  ColourF c = ramp(sky, v);
  const float du = u - 0.42f, dv = v - 0.575f;
  c = c + hex(0xffb070) * (0.55f * std::exp(-std::sqrt(du * du * 0.3f + dv * dv * 3.0f) / 0.12f));
  // Long streaks of cloud, lit from below.
  const float cl = planeClouds(u, v, HORIZON - 0.01f, 0.5f, 6.0f, 905);
  const ColourF lit = mix(hex(0xb98aa8), hex(0xffb59a), smooth(0.25f, 0.5f, v));
  c = mix(c, lit, cl * 0.75f);
  // A first star or two.
  const float s1 = std::exp(-((u - 0.81f) * (u - 0.81f) + (v - 0.07f) * (v - 0.07f)) / (0.0018f * 0.0018f));
  const float s2 = std::exp(-((u - 0.23f) * (u - 0.23f) + (v - 0.12f) * (v - 0.12f)) / (0.0014f * 0.0014f));
  return c + hex(0xfff4e0) * (s1 * 0.8f + s2 * 0.5f);
}

ColourF townDusk(float u, float v) {
  static const std::vector<Building> city = makeSkyline();
  const ColourF glow = hex(0xffc890);
  if (v < HORIZON) {
    ColourF c = duskSky(u, v);
    // Trees along the far shore, then the houses.
    const float trees = HORIZON - 0.012f - 0.008f * (0.5f + 0.5f * fbm(u * 60.0f, 2.0f, 3, 906));
    c = mix(c, mix(hex(0x7c7a98), glow, 0.12f), smooth(trees - 0.5f * PX, trees + 0.5f * PX, v));
    ColourF bc;
    const float a = skylineAt(city, u, v, glow, &bc);
    return mix(c, bc, a);
  }
  const float quay = 0.845f + 0.0f * u;
  if (v < quay) {
    // Still water: the sky and the town mirrored, broken by ripples.
    const float depth = (v - HORIZON) / (quay - HORIZON);
    const float z = 0.05f / (v - HORIZON + 0.003f);
    const float ripple = fbm(u * 3.0f * (1.0f + z * 0.4f), z * 12.0f, 4, 907) * 0.004f * (0.3f + depth);
    const float mv = 2.0f * HORIZON - v + ripple * 4.0f;
    const float mu = u + ripple;
    ColourF c = duskSky(mu, mv);
    const float trees = HORIZON - 0.012f - 0.008f * (0.5f + 0.5f * fbm(mu * 60.0f, 2.0f, 3, 906));
    c = mix(c, mix(hex(0x7c7a98), glow, 0.12f), smooth(trees - 0.5f * PX, trees + 0.5f * PX, mv));
    ColourF bc;
    const float a = skylineAt(city, mu, mv, glow, &bc);
    c = mix(c, bc, a);
    c = c * (0.88f + 0.08f * fbm(u * 6.0f * (1.0f + z * 0.5f), z * 30.0f, 3, 908));
    c = mix(c, hex(0xa48fb4), 0.1f + 0.15f * depth);
    // A brighter path of light beneath the glow.
    const float path = std::exp(-std::fabs(u - 0.42f) / (0.05f + 0.1f * depth)) *
                       smooth(0.45f, 0.8f, fbm(u * 10.0f * (1.0f + z * 0.5f), z * 40.0f, 2, 909) * 0.5f + 0.5f);
    return c + hex(0xffd0a0) * (0.3f * path);
  }
  // The quay: pale stone slabs, warm in the last light, and a lamp post.
  const float depth = (v - quay) / (1.0f - quay);
  const float edge = smooth(quay, quay + 0.008f, v);
  const float slabU = u * (14.0f - 6.0f * depth), slabV = (v - quay) * 40.0f;
  const float joint = std::min(std::fabs(slabU - std::round(slabU)), std::fabs(slabV - std::round(slabV)));
  ColourF stone = mix(hex(0xd8bfae), hex(0xcbb09e), depth) * (1.0f + 0.06f * fbm(u * 80.0f, v * 80.0f, 3, 910));
  stone = stone * (1.0f - 0.12f * smooth(0.06f, 0.0f, joint));
  stone = mix(hex(0x9d8aa2), stone, edge);  // the kerb's face in shadow
  ColourF c = stone;
  return c;
}

// A meadow under a wide sky: big summer cumulus, a line of far trees, a lone
// tree on a rise, flowers thick in the grass, cloud shadows drifting over it.
ColourF meadow(float u, float v) {
  const float horizon = HORIZON + 0.01f;
  const Stop sky[] = {{0.0f, hex(0x3d79cf)}, {0.25f, hex(0x6fa0dc)}, {0.45f, hex(0xa9c8e8)}, {0.57f, hex(0xdce9f3)}};
  ColourF c = ramp(sky, v);
  static const Cumulus clouds[] = {
      makeCumulus(0.30f, 0.30f, 0.42f, 0.2f, 12, 401), makeCumulus(0.80f, 0.22f, 0.36f, 0.15f, 11, 402),
      makeCumulus(0.62f, 0.46f, 0.26f, 0.08f, 9, 403),  makeCumulus(0.08f, 0.50f, 0.2f, 0.05f, 8, 404),
      makeCumulus(0.95f, 0.52f, 0.14f, 0.035f, 6, 405), makeCumulus(0.42f, 0.535f, 0.14f, 0.025f, 6, 406)};
  if (v < horizon) {
    for (const Cumulus& cl : clouds) {
      if (v > cl.base + 0.01f) continue;
      float a, l;
      cumulusAt(cl, u, v, 0.55f, -0.85f, &a, &l);
      if (a <= 0) continue;
      ColourF cc = mix(hex(0x9fb0c9), hex(0xffffff), l);
      cc = mix(cc, hex(0xdce9f3), clamp01((cl.base - 0.28f) * 2.0f));
      c = mix(c, cc, a);
    }
    // Far trees and hills, blue with distance.
    const Ridge far{horizon - 0.004f, 0.022f, 5.0f, 410};
    const float fc = far.crest(u);
    c = mix(c, mix(hex(0x86a0b4), hex(0xa8bccb), 0.3f + 0.3f * fbm(u * 80.0f, v * 80.0f, 2, 411)),
            smooth(fc - 0.5f * PX, fc + 0.5f * PX, v));
  }
  // The rolling meadow.
  const Ridge rise{horizon + 0.002f, 0.03f, 1.2f, 412};
  const float gc = rise.crest(u) + 0.03f * std::exp(-(u - 0.76f) * (u - 0.76f) / 0.02f) * -1.0f;
  const float ga = smooth(gc - 0.6f * PX, gc + 0.6f * PX, v);
  if (ga > 0) {
    const float depth = clamp01((v - gc) / (1.0f - gc));
    const float z = 1.0f / (depth + 0.05f);
    const float grass = fbm(u * (40.0f + 260.0f * depth), v * (25.0f + 60.0f * depth), 4, 413);
    const float field = fbm(u * 4.0f, v * 9.0f, 3, 414);
    ColourF g = mix(hex(0xbcc97a), hex(0x9cc462), smooth(0.0f, 0.5f, depth));
    g = mix(g, hex(0xc6c46e), 0.3f * smooth(0.0f, 0.6f, field));  // riper patches
    g = g * (1.0f + 0.18f * grass);
    // Cloud shadows.
    const float shadow = smooth(0.15f, 0.35f, fbm(u * 2.2f * z * 0.3f, z * 0.6f, 3, 416));
    g = g * (1.0f - 0.13f * shadow);
    g = mix(g, hex(0xcfdde6), 0.35f * smooth(0.15f, 0.0f, depth));  // haze on the far fields
    static const ColourF flowers[] = {hex(0xffe25a), hex(0xffffff), hex(0xbf96e0), hex(0xe8603f), hex(0xffe25a)};
    ColourF fc;
    const float fa = flowerAt(u, v, gc, 417, flowers, 5, 0.16f * smooth(0.1f, 0.5f, depth), &fc);
    g = mix(g, fc, fa);
    c = mix(c, g, ga);
  }
  // The lone tree on the rise.
  const float tu = 0.76f, tb = rise.crest(tu) - 0.028f;
  const float trunk = smooth(0.0035f, 0.0025f, std::fabs(u - tu)) * smooth(tb - 0.04f, tb - 0.039f, v) * smooth(tb + 0.003f, tb + 0.002f, v);
  c = mix(c, hex(0x6d5d4c), trunk);
  {
    float best = -1, nx = 0;
    const Puff crowns[] = {{tu, tb - 0.06f, 0.03f}, {tu - 0.025f, tb - 0.048f, 0.022f}, {tu + 0.026f, tb - 0.05f, 0.024f},
                           {tu - 0.01f, tb - 0.082f, 0.022f}, {tu + 0.012f, tb - 0.08f, 0.02f}};
    for (const Puff& p : crowns) {
      const float dx = (u - p.u) / p.r, dy = (v - p.v) / p.r;
      const float f = 1.0f - std::sqrt(dx * dx + dy * dy);
      if (f > best) {
        best = f;
        nx = dx - dy;
      }
    }
    const float leaf = fbm(u * 260.0f, v * 260.0f, 3, 418);
    const float a = smooth(-0.03f, 0.03f, best + leaf * 0.18f);
    if (a > 0) {
      ColourF t = mix(hex(0x55784a), hex(0x8fb066), clamp01(0.45f + 0.35f * nx + 0.3f * leaf));
      c = mix(c, mix(t, hex(0xcfdde6), 0.12f), a);
    }
  }
  return c;
}

}  // namespace

const char* backgroundName(int which) {
  static const char* names[BACKGROUND_COUNT] = {"dawn over hills", "seaside", "town at dusk", "meadow under a wide sky"};
  return which >= 0 && which < BACKGROUND_COUNT ? names[which] : "?";
}

LinearImage renderBackground(int which) {
  LinearImage img;
  img.width = img.height = BACKGROUND_SIZE;
  img.px.resize(static_cast<size_t>(BACKGROUND_SIZE) * BACKGROUND_SIZE);
  for (int y = 0; y < BACKGROUND_SIZE; ++y)
    for (int x = 0; x < BACKGROUND_SIZE; ++x) {
      const float u = (x + 0.5f) * PX, v = (y + 0.5f) * PX;
      ColourF c;
      switch (which) {
        case 0: c = dawnHills(u, v); break;
        case 1: c = seaside(u, v); break;
        case 2: c = townDusk(u, v); break;
        default: c = meadow(u, v); break;
      }
      img.at(x, y) = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
    }
  return img;
}

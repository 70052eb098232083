// The four backgrounds, painted back to front per pixel in linear light.
// Where the character's soles land (orvae-preview soles, ten-minute runs
// of both characters at 4:3, 16:9 and 5:4, fitted or not): none above 50 %
// of the height, 1 % above 55 %, 5 % above 57 %, half above 68 %, spread
// over the whole width near the top of that band and gathered to the
// middle lower down. So every picture sets its horizon at half the height
// and lays ground a person could stand on from just below it to the bottom
// edge, keeping what cannot be walked on above it or in the near corners. Each painter also says, from the same
// shapes it paints, whether a pixel is such ground: that is the walkable
// mask the build writes beside the pictures.
#include <algorithm>
#include <vector>

#include "pictures/pictures.h"
#include "pictures/scene_kit.h"

using namespace scene;

namespace {

constexpr float HORIZON = 0.50f;

constexpr int N = BACKGROUND_SIZE;
inline int column(float u) { return std::clamp(static_cast<int>(u * N), 0, N - 1); }

// A line of rolling hills: broad rounded bumps summed, with a little
// roughness, so neighbouring hills overlap instead of running level.
std::vector<float> rollingCrests(float base, float amplitude, int hills, float roughness, uint32_t seed) {
  struct Bump {
    float at, width, height;
  };
  std::vector<Bump> bumps;
  for (int i = 0; i < hills; ++i) {
    const float t = (i + 0.2f + 0.6f * unit(hash3(i, 1, seed))) / hills;
    bumps.push_back({-0.15f + 1.3f * t, (0.09f + 0.14f * unit(hash3(i, 2, seed))) * 4.0f / hills,
                     0.35f + 0.65f * unit(hash3(i, 3, seed))});
  }
  std::vector<float> crest(N);
  for (int x = 0; x < N; ++x) {
    const float u = (x + 0.5f) * PX;
    // A soft maximum: where two hills meet the line dips into a rounded
    // valley, never a kink.
    float sum = 0, spread = 0;
    for (const Bump& b : bumps) {
      const float d = (u - b.at) / b.width;
      const float bump = b.height * std::exp(-d * d);
      sum += std::exp(7.0f * bump);
      spread += bump;
    }
    const float h = clamp01((std::log(sum) / 7.0f + 0.15f * spread) / 1.2f);
    crest[x] = base - amplitude * h - roughness * fbm(u * 11.0f, 0.5f, 4, seed + 9);
  }
  return crest;
}

// Dawn over hills: a low sun in a peach sky, overlapping rolling hills with
// mist pooled in the valleys, copses and poplars catching the light, and a
// meadow in front.
class DawnHills {
 public:
  DawnHills() {
    const Layer spec[LAYERS] = {
        {0.478f, 0.03f, 9, 0.003f, hex(0x9a93bb), 0.62f, 0.0f, 1.0f},
        {0.497f, 0.035f, 7, 0.002f, hex(0x8a98b2), 0.46f, 0.42f, 0.8f},
        {0.52f, 0.035f, 5, 0.002f, hex(0x72906e), 0.27f, 0.32f, 0.6f},
        {0.55f, 0.035f, 4, 0.002f, hex(0x7e9f58), 0.12f, 0.12f, 0.45f},
        {0.594f, 0.036f, 3, 0.002f, hex(0x9dba62), 0.0f, 0.0f, 0.3f},
    };
    for (int i = 0; i < LAYERS; ++i) {
      layer_[i] = spec[i];
      crest_[i] = rollingCrests(spec[i].base, spec[i].amplitude, spec[i].hills, spec[i].roughness, 120 + i * 7);
    }
    // Copses, single trees and poplars on the two middle layers.
    for (int l = 2; l <= 3; ++l) {
      const float scale = l == 2 ? 1.0f : 1.7f;
      float u = 0.01f + 0.05f * unit(hash3(l, 0, 130));
      int n = 0;
      while (u < 0.99f) {
        const uint32_t h = hash3(n, l, 131);
        const int group = 1 + static_cast<int>(unit(h) * (l == 2 ? 6 : 4));
        const float below = (l == 2 ? 0.0f : 0.003f) + 0.02f * unit(h * 7u) * unit(h * 11u) * unit(h * 29u);
        float gu = u;
        for (int k = 0; k < group; ++k) {
          const uint32_t g = hash3(n * 8 + k, l, 132);
          Tree t;
          t.kind = unit(g) < 0.22f ? 1 : unit(g) < 0.35f ? 2 : 0;
          t.w = scale * (t.kind == 1 ? 0.0058f : t.kind == 2 ? 0.016f : 0.009f) * (0.75f + 0.5f * unit(g * 3u));
          t.h = scale * (t.kind == 1 ? 0.028f : t.kind == 2 ? 0.014f : 0.017f) * (0.75f + 0.5f * unit(g * 5u));
          t.u = gu;
          t.base = crestAt(l, gu) + below + 0.006f * unit(g * 13u) + 0.002f;
          t.tone = unit(g * 17u);
          t.layer = l;
          t.seed = g;
          trees_.push_back(t);
          gu += t.w * (0.55f + 0.5f * unit(g * 19u));
        }
        u = gu + 0.02f + (l == 2 ? 0.09f : 0.2f) * unit(h * 23u);
        ++n;
      }
    }
    std::sort(trees_.begin(), trees_.end(), [](const Tree& a, const Tree& b) { return a.u < b.u; });
  }

  // Ground: the grass of the near hills and the meadow, not their trees.
  ColourF at(float u, float v, bool* ground) const {
    const float du = u - SUN_U, dv = (v - SUN_V) * 1.1f;
    const float d = std::sqrt(du * du + dv * dv);
    const Stop sky[] = {{0.0f, hex(0x6d8cc4)},
                        {0.24f, hex(0xa3b5d8)},
                        {0.37f, hex(0xe3c9cf)},
                        {0.46f, hex(0xfbd9b4)},
                        {0.52f, hex(0xffe6c2)}};
    ColourF c = ramp(sky, v);
    // The glow stays below white so the disc, at white, is the brightest
    // thing in the sky, with a thin warm limb round it.
    const float bloom =
        std::exp(-d / 0.05f) * 0.5f + std::exp(-std::sqrt(du * du * 0.35f + dv * dv * 2.5f) / 0.2f) * 0.35f;
    c = c + hex(0xffb070) * (bloom * 1.2f);
    c = mix(c, hex(0xffe0b0), 0.6f * smooth(0.026f, 0.021f, d));
    c = mix(c, hex(0xffffff), smooth(0.0205f, 0.0185f, d));
    const float cl = planeClouds(u, v, HORIZON - 0.02f, 0.55f, 4.0f, 11) * smooth(0.03f, 0.05f, d);
    const ColourF cloudLit = mix(hex(0xf2b2a6), hex(0xfff0da), clamp01(1.0f - d * 3.0f));
    c = mix(c, cloudLit, cl * 0.8f);

    const int x = column(u);
    const ColourF haze = mix(hex(0xe9d2cf), hex(0xffdcb4), clamp01(1.0f - std::fabs(du) * 2.2f));
    *ground = false;
    for (int i = 0; i < LAYERS; ++i) {
      const float crest = crest_[i][x];
      const float a = smooth(crest - 0.6f * PX, crest + 0.6f * PX, v);
      if (a > 0) c = mix(c, i == LAYERS - 1 ? meadow(u, v, crest) : hill(i, x, u, v, haze), a);
      if (a >= 0.5f) *ground = i >= FIRST_GRASS_LAYER;
      if (i == 2 || i == 3) {
        if (paintTrees(i, u, v, haze, &c) >= 0.5f) *ground = false;
      }
    }
    return c;
  }

 private:
  static constexpr int LAYERS = 5;
  // The layers from here on are pasture close enough to walk on.
  static constexpr int FIRST_GRASS_LAYER = 2;
  static constexpr float SUN_U = 0.66f, SUN_V = 0.425f;
  // Above the near meadow's highest crest: where its grass and flowers begin.
  static constexpr float MEADOW_TOP = 0.555f;
  struct Layer {
    float base, amplitude;
    int hills;
    float roughness;
    ColourF colour;
    float haze;  // 0 near, 1 lost in the haze
    float mist;  // how thick the mist lies in the valley behind the next hills
    float rim;   // how strongly the crest catches the sun
  };
  struct Tree {
    float u, base, w, h, tone;
    int kind;  // 0 round, 1 poplar, 2 spreading
    int layer;
    uint32_t seed;
  };

  float crestAt(int l, float u) const { return crest_[l][column(u)]; }

  // Warm side light on the slopes facing the sun, a bright rim on the crest
  // where the sun shines through the grass, haze with distance and mist
  // lying in the valleys.
  ColourF hill(int i, int x, float u, float v, ColourF haze) const {
    const Layer& l = layer_[i];
    const float crest = crest_[i][x];
    const float slope = (crest_[i][std::min(x + 2, N - 1)] - crest_[i][std::max(x - 2, 0)]) / (4 * PX);
    const float below = v - crest;
    const float towardsSun = std::tanh((SUN_U - u) * 12.0f);
    const float facing = std::tanh(slope * towardsSun * 2.5f) * std::exp(-below / 0.045f);
    const float folds =
        fbm(u * 34.0f, below * 70.0f + u * 6.0f, 4, 140 + i) * 0.6f + fbm(u * 7.0f, v * 16.0f, 3, 150 + i) * 0.4f;
    ColourF c = l.colour * (0.9f + 0.22f * facing + 0.16f * folds * (1.0f - l.haze));
    if (i == 2 || i == 3) c = fields(i, u, below, c);
    if (i == 3) {
      // The footpath again, a pale thread climbing the fields beyond the
      // meadow's crest towards the sun.
      const float s = clamp01((v - 0.515f) / 0.06f);
      const float centre = 0.6f - 0.047f * s + 0.006f * std::sin(s * 7.0f);
      const float half = (0.5f + 0.7f * s) * PX;
      const float track =
          smooth(half + 0.6f * PX, half - 0.6f * PX, std::fabs(u - centre)) * smooth(0.0f, 2.0f * PX, below);
      c = mix(c, hex(0xd9c7a0), 0.8f * track);
    }
    c = mix(c, hex(0xffc88c), clamp01(0.22f * facing + 0.05f) * (1.0f - l.haze));
    // Darker lower down, where the hill turns away from the sky.
    c = c * (1.0f - 0.12f * smooth(0.0f, 0.09f, below) * (1.0f - l.haze));
    const float sunward = std::exp(-std::fabs(u - SUN_U) / 0.22f);
    const float rim = std::exp(-below / ((0.9f + 1.6f * (1.0f - l.haze)) * PX)) * l.rim * (0.35f + 0.65f * sunward);
    c = mix(c, hex(0xfff0cc), clamp01(rim * 0.8f));
    c = mix(c, haze, l.haze);
    c = mix(c, mix(hex(0xf7e9e0), hex(0xffe3c0), sunward), mistOn(i, x, u, v));
    return c;
  }

  // The middle hills are farmland: fields of a few greens and the odd
  // ripening gold, laid over the slopes and parted by dark hedgerows, the
  // patchwork that shows how far the land runs.
  static ColourF fields(int i, float u, float below, ColourF c) {
    const float across = i == 3 ? 7.0f : 12.0f, down = i == 3 ? 22.0f : 40.0f;
    const float fu = u * across + 0.6f * fbm(u * 3.0f, below * 20.0f, 2, 190 + i);
    const float fv = below * down + 0.25f * fbm(u * 5.0f, 1.0f, 2, 192 + i) + 0.15f * std::sin(fu * 2.1f);
    const float cu = std::floor(fu), cv = std::floor(fv);
    const uint32_t h = hash3(static_cast<int>(cu), static_cast<int>(cv), 194 + i);
    c = c * (0.93f + 0.14f * unit(h));
    if (unit(h * 3u) < 0.25f) c = mix(c, hex(0xb9b463), 0.35f);
    // Rows of crop or mowing in each field, each field its own way.
    const float angle = 3.1416f * unit(h * 7u);
    const float rows = std::sin((u * std::cos(angle) * 3.0f + below * std::sin(angle) * 9.0f) / PX * 0.9f);
    c = c * (1.0f + 0.05f * rows * (unit(h * 11u) < 0.7f ? 1.0f : 0.0f));
    // Hedges under a pixel and a half wide, thinner far off.
    const float hedgePx = i == 3 ? 1.1f : 0.8f;
    const float du = std::min(fu - cu, cu + 1 - fu) / across / PX;
    const float dv = std::min(fv - cv, cv + 1 - fv) / down / PX;
    const float hedge = smooth(hedgePx + 0.5f, hedgePx - 0.5f, std::min(du, dv)) * smooth(0.0f, 3.0f * PX, below);
    return mix(c, hex(0x4d6b42), 0.55f * hedge);
  }

  // Mist pooled in the valley behind each line of hills: it thickens down
  // the slope below that line's own crest, so its top follows the hills,
  // and it clings a little to the near side of the next crest, so the next
  // hills rise out of it rather than cut it off.
  float mistOn(int i, int x, float u, float v) const {
    auto wisps = [&](int k) {
      return (0.7f + 0.3f * fbm(u * 9.0f, (v - crest_[k][x]) * 60.0f + u * 3.0f, 3, 160 + k)) *
             clamp01(0.75f + 0.6f * fbm(u * 2.6f, 0.3f * k, 2, 165));
    };
    float m = 0;
    if (layer_[i].mist > 0) m = layer_[i].mist * wisps(i) * smooth(0.004f, 0.04f, v - crest_[i][x]);
    if (i > 0 && layer_[i - 1].mist > 0)
      m += layer_[i - 1].mist * 0.55f * wisps(i - 1) * std::exp(-std::max(v - crest_[i][x], 0.0f) / 0.012f);
    return clamp01(m);
  }

  // Paints the trees of layer l over *c; returns their coverage.
  float paintTrees(int l, float u, float v, ColourF haze, ColourF* c) const {
    float cover = 0;
    const float reach = 0.03f;
    auto it = std::lower_bound(trees_.begin(), trees_.end(), u - reach, [](const Tree& t, float x) { return t.u < x; });
    const Layer& layer = layer_[l];
    for (; it != trees_.end() && it->u < u + reach; ++it) {
      const Tree& t = *it;
      if (t.layer != l || v > t.base + PX || v < t.base - t.h * 1.6f) continue;
      // Crown: one to three lobes by kind, ragged by a little noise.
      float inside, nx;
      const float cv = t.base - t.h * (t.kind == 1 ? 0.55f : 0.62f);
      const float dx = (u - t.u) / (t.w * 0.5f), dy = (v - cv) / (t.h * (t.kind == 1 ? 0.52f : 0.45f));
      if (t.kind == 1) {
        inside = 1.0f - std::sqrt(dx * dx + dy * dy * (dy < 0 ? 1.3f : 1.0f));
      } else {
        const float l1 = 1.0f - std::sqrt(dx * dx + dy * dy);
        const float l2 = 1.0f - std::sqrt((dx + 0.5f) * (dx + 0.5f) * 1.6f + (dy - 0.35f) * (dy - 0.35f) * 1.6f);
        const float l3 = 1.0f - std::sqrt((dx - 0.55f) * (dx - 0.55f) * 1.7f + (dy - 0.3f) * (dy - 0.3f) * 1.7f);
        inside = std::max(l1, std::max(l2, l3));
      }
      nx = dx;
      const float leaf = fbm(u * 420.0f, v * 420.0f, 2, t.seed & 1023);
      inside += leaf * 0.12f;
      const float edge = 1.4f * PX / (t.w * 0.5f);
      float a = smooth(-edge, edge, inside);
      // A short trunk under the spreading and round kinds.
      const float trunk =
          smooth(1.2f * PX, 0.4f * PX, std::fabs(u - t.u)) * smooth(cv, cv + PX, v) * (t.kind == 1 ? 0.0f : 1.0f);
      a = std::max(a, trunk * (v < t.base + 0.5f * PX ? 1.0f : 0.0f));
      if (a <= 0) continue;
      const float towardsSun = std::tanh((SUN_U - u) * 12.0f);
      const float lit = clamp01(0.5f + 0.45f * nx * towardsSun - 0.3f * dy + 0.35f * leaf);
      ColourF tc = mix(hex(0x3f5e45), hex(0x5f7d4c), t.tone) * (0.8f + 0.55f * lit);
      tc = mix(tc, hex(0xffd49a), 0.35f * smooth(0.12f, 0.0f, inside) * smooth(0.0f, 0.7f, nx * towardsSun));
      tc = mix(tc, haze, layer.haze * 0.9f);
      tc = mix(tc, hex(0xf7e9e0), 0.8f * mistOn(l, column(u), u, v));
      *c = mix(*c, tc, a);
      cover = std::max(cover, a);
    }
    return cover;
  }

  // The footpath over the near meadow: on a ground plane that recedes to
  // the meadow's crest, it winds from our feet up over the crest towards
  // the sun. Its centre's u at v, and its half width there, in u.
  static float pathDepth(float v) { return 1.0f / std::max(v - 0.52f, 0.004f); }
  static void pathAt(float v, float* centre, float* half) {
    const float z = pathDepth(v);
    const float x = -0.32f + 0.95f * smooth(2.2f, 9.0f, z) + 0.09f * std::sin(1.1f * z + 0.6f);
    *centre = 0.5f + x / z;
    *half = 0.13f / z;
  }
  // How much of (u, v) the path's worn earth covers, 0..1, its edge frayed
  // by the grass growing in from the sides.
  float pathCover(float u, float v) const {
    const float crest = crestAt(LAYERS - 1, u);
    if (v <= crest) return 0;
    float centre, half;
    pathAt(v, &centre, &half);
    const float fray = half * (0.22f * fbm(u * 160.0f, v * 90.0f, 2, 176) + 0.12f * fbm(u * 40.0f, v * 30.0f, 2, 177));
    const float edge = 0.9f * PX;
    // Over the crest the path drops out of sight.
    return smooth(half + fray + edge, half + fray - edge, std::fabs(u - centre)) * smooth(crest, crest + 3.0f * PX, v);
  }

  // The near meadow: long swells lit by the low sun, grass in strokes that
  // coarsen towards us, a footpath winding over it and flowers gathered in
  // drifts.
  ColourF meadow(float u, float v, float crest) const {
    const float depth = clamp01((v - crest) / (1.0f - crest));
    const float swell = fbm(u * 2.6f, v * 7.0f, 3, 170);
    // Far off the blades merge into a fine even texture; only near us do
    // they stand up as strokes.
    // Unturned noise, so the near strokes stand upright.
    const float across = 70.0f + 560.0f * depth;
    const float blades = 0.65f * noise(u * across, v * 9.0f, 171) + 0.35f * noise(u * across * 2.0f, v * 18.0f, 174);
    const float tufts = 0.6f * noise(u * 22.0f, v * 40.0f, 172) + 0.4f * noise(u * 47.0f, v * 85.0f, 175);
    ColourF m = mix(hex(0xb7c97c), hex(0x8fb158), smooth(0.0f, 0.8f, depth));
    // The low sun rakes across the swells: the sides facing it warm and
    // bright, the far sides in cool shade.
    const float e = 0.01f;
    const float facingSun = (fbm((u + e) * 2.6f, v * 7.0f, 3, 170) - fbm((u - e) * 2.6f, v * 7.0f, 3, 170)) / (2 * e) *
                            std::tanh((SUN_U - u) * 4.0f) * 0.35f;
    m = m * (1.0f + 0.14f * swell + 0.1f * tufts + 0.12f * blades * (0.3f + depth) + 0.06f * std::tanh(facingSun));
    m = mix(m, m * hex(0xc4d4f0), 0.12f * smooth(0.0f, 1.0f, -facingSun));
    // The footpath: worn, dusty earth, paler along the middle where feet
    // go, with a few pebbles.
    const float onPath = pathCover(u, v);
    if (onPath > 0) {
      float centre, half;
      pathAt(v, &centre, &half);
      const float across01 = clamp01(std::fabs(u - centre) / half);
      const float pz = pathDepth(v);
      const float px = (u - 0.5f) * pz;
      ColourF earth = mix(hex(0xe6d2aa), hex(0xc9ad83), smooth(0.3f, 1.0f, across01));
      earth =
          earth * (1.0f + 0.08f * fbm(px * 14.0f, pz * 10.0f, 3, 180) + 0.05f * fbm(px * 60.0f, pz * 45.0f, 2, 181));
      const float pebble = smooth(0.55f, 0.7f, fbm(px * 40.0f, pz * 30.0f, 2, 182)) * smooth(0.2f, 0.6f, depth);
      earth = mix(earth, hex(0xa99c88), 0.6f * pebble);
      m = mix(m, earth, onPath);
    }
    // Against the low sun the near grass stands in its own shade: cooler
    // and darker towards us, which also sets it off from the sunlit crest.
    m = mix(m, m * hex(0xa9b9cf), 0.45f * smooth(0.2f, 1.0f, depth));
    // Sun through the grass near the crest, warm haze over the far part.
    const float sunward = std::exp(-std::fabs(u - SUN_U) / 0.3f);
    m = mix(m, hex(0xf6deaa), (0.22f + 0.12f * sunward) * (1.0f - smooth(0.0f, 0.45f, depth)));
    m = mix(m, hex(0xfff0c8), 0.8f * std::exp(-(v - crest) / (2.0f * PX)) * (0.4f + 0.6f * sunward));
    // Standing blades: dark green at the root, their tips lit gold by the
    // sun behind them.
    float bladeLight;
    const float blade = grassBladesAt(
        u, v, MEADOW_TOP, 178,
        [&](float ru, float rv) { return rv >= crestAt(LAYERS - 1, ru) + 2.0f * PX && pathCover(ru, rv) <= 0.5f; },
        &bladeLight);
    if (blade > 0) {
      ColourF bc = mix(hex(0x6f9a45), hex(0xa9c463), bladeLight);
      bc = mix(bc, hex(0xf4e7a8), smooth(0.6f, 1.0f, bladeLight) * (0.35f + 0.45f * sunward));
      m = mix(m, bc, 0.8f * blade);
    }
    static const ColourF flowers[] = {hex(0xfbf1d8), hex(0xf0d064), hex(0xe2b0c4), hex(0xf5e6b0)};
    const float drift = smooth(0.1f, 0.5f, fbm(u * 3.5f, v * 9.0f, 3, 173) * 0.5f + 0.5f - 0.25f);
    ColourF fc;
    // Too far off to make out, the flowers are left to the grass colour.
    // One grid for the whole meadow: a top that followed the crest from
    // column to column would smear each flower down the slopes.
    const float fa = flowerAt(u, v, MEADOW_TOP, 41, flowers, 4,
                              (0.03f + 0.45f * drift) * smooth(0.3f, 0.65f, depth) * (1.0f - onPath), &fc);
    return mix(m, fc, fa * 0.85f);
  }

  Layer layer_[LAYERS];
  std::vector<float> crest_[LAYERS];
  std::vector<Tree> trees_;
};

// The seaside's headland: high on the left, falling gently towards the sea,
// then a steep cliff end.
float headlandTop(float u) {
  float top = HORIZON - 0.1f + 0.03f * smooth(0.0f, 0.34f, u) - 0.012f * std::exp(-(u - 0.1f) * (u - 0.1f) / 0.004f) -
              0.006f * fbm(u * 9.0f, 1.0f, 4, 61);
  const float drop = smooth(0.33f, 0.385f, u);
  return top + (HORIZON + 0.004f - top) * drop * drop;
}
// Where the last wave runs up: low tide, so the sea is a band out at the
// horizon and the sand runs from just below it to our feet.
float shoreLine(float u) {
  return 0.526f + 0.004f * fbm(u * 3.0f, 2.0f, 4, 71) + 0.0015f * fbm(u * 17.0f, 4.0f, 3, 72);
}
// The far edge of the film of the last wave; beyond it the sand is firm.
float washLine(float u) { return shoreLine(u) + 0.004f + 0.0025f * fbm(u * 6.0f, 5.0f, 3, 85); }
// Sea stacks: centre, half width, height.
const float kStack0[3] = {0.392f, 0.009f, 0.016f}, kStack1[3] = {0.408f, 0.005f, 0.009f},
            kStack2[3] = {0.379f, 0.006f, 0.011f};

// A small white lighthouse with red bands, a dark gallery, a lit lantern
// and a keeper's cottage beside it, rounded by light from the left.
void paintLighthouse(float u, float v, ColourF* c) {
  const float lu = 0.31f, base = headlandTop(lu) + 0.006f, height = 0.066f;
  const float top = base - height;
  const ColourF distance = hex(0xc9dbe6);
  // The cottage.
  {
    const float u0 = 0.275f, u1 = 0.297f, wallTop = headlandTop(0.286f) - 0.009f, b = headlandTop(0.286f) + 0.006f;
    const float roof = wallTop - 0.007f * (1.0f - std::fabs(u - 0.286f) / 0.012f);
    const float inWall = smooth(u0 - 0.5f * PX, u0 + 0.5f * PX, u) * smooth(u1 + 0.5f * PX, u1 - 0.5f * PX, u) *
                         smooth(wallTop - 0.5f * PX, wallTop + 0.5f * PX, v) * (v < b ? 1.0f : 0.0f);
    ColourF wall = u < 0.282f ? hex(0xf4f1ea) : hex(0xd7d4cf);
    const bool window = std::fabs(v - (wallTop + 0.0045f)) < 0.0018f &&
                        (std::fabs(u - 0.2875f) < 0.0018f || std::fabs(u - 0.2935f) < 0.0018f);
    if (window) wall = hex(0x6f7f8e);
    *c = mix(*c, mix(wall, distance, 0.2f), inWall);
    const float inRoof = smooth(roof - 0.5f * PX, roof + 0.5f * PX, v) * (v < wallTop + 0.5f * PX ? 1.0f : 0.0f) *
                         smooth(u0 - 0.0025f, u0 - 0.0015f, u) * smooth(u1 + 0.0025f, u1 + 0.0015f, u);
    *c = mix(*c, mix(u < 0.286f ? hex(0xb85a48) : hex(0x94473d), distance, 0.2f), inRoof);
  }
  if (v < top - 0.02f || v > base || std::fabs(u - lu) > 0.012f) return;
  auto shade = [&](ColourF col, float s) { return col * (1.08f - 0.38f * smooth(-0.7f, 1.0f, s)); };
  // Tower, tapering upwards.
  const float t = clamp01((base - v) / height);
  const float half = 0.0085f - 0.0027f * t;
  const float s = (u - lu) / half;
  const float inTower =
      smooth(half + 0.5f * PX, half - 0.5f * PX, std::fabs(u - lu)) * smooth(top - 0.5f * PX, top + 0.5f * PX, v);
  const float bandAt = t * 4.0f;
  const bool red = static_cast<int>(bandAt) % 2 == 1;
  ColourF tower = shade(red ? hex(0xc9483d) : hex(0xfbf8f2), s);
  *c = mix(*c, mix(tower, distance, 0.15f), inTower);
  // Gallery, lantern and roof.
  const float galleryHalf = 0.0078f;
  const float inGallery = smooth(galleryHalf + 0.5f * PX, galleryHalf - 0.5f * PX, std::fabs(u - lu)) *
                          smooth(top - 0.0035f, top - 0.0025f, v) * smooth(top + 0.0008f, top - 0.0002f, v);
  *c = mix(*c, mix(hex(0x3d4450), distance, 0.25f), inGallery);
  const float lanternHalf = 0.0048f, lanternTop = top - 0.0115f;
  const float inLantern = smooth(lanternHalf + 0.5f * PX, lanternHalf - 0.5f * PX, std::fabs(u - lu)) *
                          smooth(lanternTop - 0.5f * PX, lanternTop + 0.5f * PX, v) * (v < top - 0.003f ? 1.0f : 0.0f);
  ColourF glass = mix(hex(0xfff1b8), hex(0xffd877), smooth(-1.0f, 1.0f, (u - lu) / lanternHalf));
  if (std::fabs(u - lu) < 0.6f * PX) glass = hex(0x4a4e58);
  *c = mix(*c, glass, inLantern);
  const float roofHalf = 0.0058f * clamp01((v - (lanternTop - 0.0065f)) / 0.0065f);
  const float inRoof = smooth(roofHalf + 0.5f * PX, roofHalf - 0.5f * PX, std::fabs(u - lu)) *
                       (v < lanternTop + 0.5f * PX && v > lanternTop - 0.0075f ? 1.0f : 0.0f);
  *c = mix(*c, mix(shade(hex(0x8e3b35), (u - lu) / 0.0058f), distance, 0.2f), inRoof);
}

// The dunes in the two near corners, where the character seldom goes: the
// v of the dune's top edge at u (past 1 where there is no dune).
float duneTop(float u) {
  auto hump = [](float d, float width) { return std::exp(-(d * d) / (width * width)); };
  const float left =
      1.02f - 0.27f * hump(u + 0.02f, 0.24f) - 0.05f * hump(u - 0.2f, 0.07f) + 0.008f * fbm(u * 14.0f, 8.0f, 3, 91);
  const float right =
      1.02f - 0.2f * hump(1.03f - u, 0.2f) - 0.03f * hump(0.86f - u, 0.05f) + 0.007f * fbm(u * 14.0f, 9.0f, 3, 92);
  return std::min(left, right);
}

// Marram grass on the dunes: tufts of thin, leaning blades rooted a little
// below the dune's edge. Coverage, with the blade's light in *light.
float marramAt(float u, float v, float* light) {
  constexpr float CELL = 0.0065f;
  const int cx = static_cast<int>(std::floor(u / CELL));
  float cover = 0;
  *light = 0;
  // The dunes' tops lie below 0.74 and no blade is taller than 0.07.
  if (v < 0.66f) return 0;
  for (int k = cx - 3; k <= cx + 3; ++k) {
    const uint32_t h = hash3(k, 0, 93);
    const float ru = (k + unit(h)) * CELL;
    const float top = duneTop(ru);
    if (top > 0.99f) continue;
    const float rv = top + 0.006f + 0.03f * unit(h * 3u) * unit(h * 11u);
    const float tall = (0.03f + 0.035f * unit(h * 5u)) * (0.7f + 0.6f * clamp01((rv - 0.8f) / 0.2f));
    const float lean = (unit(h * 7u) - 0.5f) * 0.5f + (ru < 0.5f ? 0.15f : -0.15f);
    for (int b = 0; b < 7; ++b) {
      const uint32_t g = hash3(k, b + 1, 94);
      const float angle = lean + (unit(g) - 0.5f) * 1.1f;
      const float len = tall * (0.55f + 0.45f * unit(g * 3u));
      // A blade bends as it rises: sample along a gentle curve.
      const float tu = std::sin(angle) * len, tv = -std::cos(angle) * len;
      const float t = clamp01(((u - ru) * tu + (v - rv) * tv) / (len * len));
      const float bend = 0.25f * t * t * len * (angle > 0 ? 1.0f : -1.0f);
      const float pu = ru + tu * t + bend, pv = rv + tv * t;
      const float d = std::sqrt((u - pu) * (u - pu) + (v - pv) * (v - pv)) / PX;
      const float width = 0.9f * (1.0f - 0.8f * t);
      const float a = clamp01(width + 0.5f - d);
      if (a > cover) {
        cover = a;
        *light = clamp01(0.35f + 0.65f * t + 0.3f * (unit(g * 5u) - 0.5f));
      }
    }
  }
  return cover;
}

// Wind ripples on the dry sand, parallel crests on the ground plane with a
// lit face towards the sun at the upper left and a shaded lee, fading out
// where they would be too fine to draw: a factor on the light, about 0.
float windRipples(float u, float v) {
  const float h = v - HORIZON;
  const float z = 1.0f / h, x = (u - 0.5f) * z;
  constexpr float SPACING = 0.11f;
  const float phase = (z * 0.96f + x * 0.28f) / SPACING + 1.8f * fbm(x * 0.7f, z * 0.5f, 3, 96);
  const float f = phase - std::floor(phase);
  // A gentle windward slope up to a sharp crest, a short steep lee.
  const float face = f < 0.7f ? f / 0.7f : (1.0f - f) / 0.3f;
  const float lit = f < 0.7f ? 0.5f : -1.0f;
  const float spacingPx = SPACING * h * h * N;
  const float strength = smooth(2.5f, 6.0f, spacingPx) * (0.6f + 0.4f * fbm(x * 1.5f, z * 1.2f, 2, 97));
  return 0.16f * strength * lit * (0.3f + 0.7f * face);
}

// A line of footprints across the beach from our feet down to the sea:
// shallow hollows, shaded on the side towards the sun and lit on the far
// wall, with a rim of pushed-up sand: a factor on the light, about 0.
float footprints(float u, float v) {
  const float h = v - HORIZON;
  const float z = 1.0f / h, x = (u - 0.5f) * z;
  constexpr float STEP = 0.36f;
  auto trail = [](float tz) { return 0.62f - 0.05f * tz + 0.12f * std::sin(tz * 0.7f); };
  float shade = 0;
  const int n = static_cast<int>(std::floor(z / STEP));
  for (int k = n - 1; k <= n + 1; ++k) {
    const float pz = (k + 0.5f) * STEP;
    if (pz < 2.0f || pz > 9.5f) continue;
    const float side = (k & 1) ? 1.0f : -1.0f;
    const float px = trail(pz) + 0.055f * side;
    // A foot turned a little out, longer than wide.
    const float dx = (x - px) / 0.035f, dz = (z - pz) / 0.09f;
    const float tx = dx - 0.15f * side * dz;
    const float d = std::sqrt(tx * tx + dz * dz);
    if (d > 1.5f) continue;
    const float towardsSun = (-0.7f * tx + 0.7f * dz) / std::max(d, 0.05f);
    const float hollow = smooth(1.0f, 0.8f, d);
    const float rim = smooth(0.9f, 1.1f, d) * smooth(1.5f, 1.15f, d);
    shade += hollow * (-0.1f - 0.16f * towardsSun * smooth(0.2f, 0.9f, d)) + 0.06f * rim;
  }
  // Prints too small to make out are left out.
  return shade * smooth(1.2f, 3.0f, 0.07f * N / z);
}

// Seaside: a clear afternoon, fair-weather clouds, a headland with a
// lighthouse, turquoise water and a wide pale beach.
// Ground: the beach beyond the film of the last wave.
ColourF seaside(float u, float v, bool* ground) {
  *ground = false;
  const Stop sky[] = {{0.0f, hex(0x4f88cc)}, {0.27f, hex(0x86b2dc)}, {0.45f, hex(0xc5dcef)}, {0.5f, hex(0xe4eef4)}};
  ColourF c = ramp(sky, v);
  // Glow from the sun high at the top left.
  c = c + hex(0xfff1d6) * (0.35f * std::exp(-std::sqrt(u * u + v * v) / 0.25f));
  static const Cumulus clouds[] = {
      makeCumulus(0.22f, 0.37f, 0.26f, 0.11f, 9, 51), makeCumulus(0.70f, 0.26f, 0.30f, 0.13f, 10, 52),
      makeCumulus(0.92f, 0.44f, 0.16f, 0.05f, 7, 53), makeCumulus(0.50f, 0.465f, 0.12f, 0.035f, 6, 54),
      makeCumulus(0.05f, 0.475f, 0.10f, 0.03f, 5, 55)};
  for (const Cumulus& cl : clouds) {
    if (v > cl.base + 0.01f) continue;
    float a, l;
    cumulusAt(cl, u, v, -0.6f, -0.8f, &a, &l);
    if (a <= 0) continue;
    const ColourF cc = mix(hex(0xa7b8cf), hex(0xfdfdfb), l);
    c = mix(c, mix(cc, hex(0xdde8f0), clamp01((cl.base - 0.26f) * 2.5f)), a);
  }
  // Headland on the left: a grassy top falling away to a cliff end, the
  // long cliff face towards us in relief, lit from the upper left.
  const float land = headlandTop(u);
  if (v > land - PX && v < HORIZON + PX) {
    const float a = smooth(land - 0.6f * PX, land + 0.6f * PX, v);
    const float cap = 0.005f + 0.006f * (0.5f + 0.5f * fbm(u * 45.0f, 2.0f, 3, 64));
    const float grass = smooth(land + cap + 0.8f * PX, land + cap - 0.8f * PX, v);
    const float e = 1.5f * PX;
    auto relief = [](float x, float y) {
      return fbm(x * 48.0f, y * 11.0f, 4, 65) + 0.5f * fbm(x * 14.0f, y * 5.0f, 3, 66);
    };
    const float ridge = (relief(u - e, v) - relief(u + e, v)) / (2 * e);
    const float strata = fbm(u * 4.0f, v * 150.0f, 2, 62);
    const float endFace = smooth(0.34f, 0.37f, u);
    const float height = clamp01((v - land) / std::max(HORIZON - land, 0.004f));
    ColourF rock = mix(hex(0xe2d2ae), hex(0xc7b28c), 0.5f + 0.5f * strata);
    rock = rock * clamp01(0.78f + 0.024f * ridge) * (1.0f - 0.3f * endFace);
    rock = rock * (1.0f - 0.25f * smooth(0.0f, 0.25f, -ridge * 0.01f));   // gullies in shade
    rock = mix(rock, hex(0x8b8a72), 0.6f * smooth(0.75f, 1.0f, height));  // wet, weedy foot
    rock = mix(rock, rock * 0.72f,
               smooth(0.0f, 0.2f, height) * (1.0f - smooth(0.2f, 0.5f, height)) * 0.6f);  // under the lip
    ColourF top = mix(hex(0x7fa35e), hex(0x9dba72), 0.5f + 0.5f * fbm(u * 90.0f, v * 90.0f, 3, 63));
    top = top * (1.0f - 0.2f * endFace);
    ColourF h = mix(rock, top, grass);
    h = mix(h, hex(0xc9dbe6), 0.22f);  // distance
    c = mix(c, h, a);
  }
  paintLighthouse(u, v, &c);
  // Rocks at the cliff's end, with foam round them.
  for (const float* r : {kStack0, kStack1, kStack2}) {
    const float dx = (u - r[0]) / r[1], dy = (v - HORIZON) / r[2];
    if (dy > 0.35f || dy < -1.2f) continue;
    const float inside = 1.0f - std::sqrt(dx * dx + dy * dy) + 0.15f * fbm(u * 200.0f, v * 200.0f, 2, 67);
    const float a = smooth(-0.08f, 0.08f, inside) * (dy < 0.0f ? 1.0f : 0.0f);
    ColourF rc = mix(hex(0x8d8672), hex(0xcdbd9c), clamp01(0.5f - 0.6f * dx - 0.4f * dy));
    c = mix(c, mix(rc, hex(0xc9dbe6), 0.25f), a);
  }
  // The sea: deep blue out to the horizon, turquoise over the sand, swells
  // breaking into long thin lines as they near the beach.
  const float shore = shoreLine(u);
  if (v >= HORIZON && v < shore + 0.02f) {
    const float depth = clamp01((v - HORIZON) / (shore - HORIZON));
    const float z = 0.05f / (v - HORIZON + 0.004f);
    const float waves = fbm(u * z * 60.0f / (1.0f + z), z * 8.0f, 4, 73);
    const Stop sea[] = {{0.0f, hex(0x7fb0c6)}, {0.35f, hex(0x3b93ad)}, {0.8f, hex(0x48abb6)}, {1.0f, hex(0x7fd0c8)}};
    ColourF s = ramp(sea, depth);
    s = s * (1.0f + 0.16f * waves);
    s = mix(s, hex(0xd8e8f2), 0.35f * (1.0f - depth) * (1.0f - depth));
    const float glint =
        smooth(0.55f, 0.8f, fbm(u * 420.0f, v * 90.0f * (1.0f + 2.0f * (1.0f - depth)), 2, 74)) * (1.0f - depth) * 0.7f;
    s = mix(s, hex(0xfcfcf6), glint);
    // Swell lines, evenly spaced over the water so closer together with distance.
    const float swell =
        1.0f / (v - HORIZON + 0.003f * fbm(u * 7.0f, 1.0f, 3, 76) + 0.0015f * fbm(u * 31.0f, 2.0f, 2, 77));
    const float phase = swell / 1.7f;
    const float k = std::floor(phase), f = phase - k;
    const float crestLine = smooth(0.13f, 0.0f, std::fabs(f - 0.5f)) * smooth(0.4f, 0.85f, depth);
    const float broken =
        smooth(0.0f, 0.45f, fbm(u * 5.0f + k * 3.7f, k * 1.3f, 4, 78) + 0.25f * fbm(u * 23.0f, k * 2.1f, 2, 80));
    s = s * (1.0f - 0.1f * smooth(0.0f, 0.3f, f - 0.5f) * smooth(0.7f, 0.5f, f) * smooth(0.4f, 0.8f, depth));
    s = mix(s, hex(0xeef7f4), crestLine * broken * 0.65f);
    const float foam = smooth(0.005f, 0.0f, shore - v) * (0.6f + 0.4f * fbm(u * 80.0f, v * 200.0f, 3, 75));
    // Two more lines of surf breaking further out, broken along their length.
    for (int k = 1; k <= 2; ++k) {
      const float line = shore - (2.6f + 3.2f * k) * PX + 0.8f * PX * fbm(u * 9.0f, 1.0f * k, 2, 98);
      const float broken = smooth(-0.15f, 0.25f, fbm(u * 14.0f, 3.0f * k, 3, 99));
      s = mix(s, hex(0xf4f7f2), smooth(1.1f * PX, 0.2f * PX, std::fabs(v - line)) * broken * (0.9f - 0.2f * k));
    }
    s = mix(s, hex(0xf4f7f2), clamp01(foam));
    // Foam where the sea meets the cliff and the rocks.
    const float cliffFoam = smooth(0.43f, 0.36f, u) * smooth(0.006f, 0.0f, v - HORIZON) *
                            smooth(0.1f, 0.5f, fbm(u * 160.0f, v * 300.0f, 2, 79) * 0.5f + 0.5f);
    s = mix(s, hex(0xf4f7f2), cliffFoam);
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
    const float hull = smooth(0.007f, 0.006f, std::fabs(u - su + 0.0005f)) * smooth(sb - 0.0005f, sb, v) *
                       smooth(sb + 0.003f, sb + 0.002f, v);
    c = mix(c, hex(0x6d7f90), hull);
  }
  // The beach: a thin sheet of the last wave, wet sand that mirrors the
  // sky, the lace of an older wave, then dry sand in soft wind ripples.
  if (v >= shore) {
    const float a = smooth(shore, shore + PX, v);
    const float depth = clamp01((v - shore) / (1.0f - shore));
    const float z = 1.0f / (v - HORIZON);
    const float ripple = fbm(u * z * 9.0f, z * 14.0f + 0.6f * fbm(u * 5.0f, z, 2, 84), 3, 81);
    const float dunes = fbm(u * 2.5f, v * 6.0f, 3, 82);
    ColourF sand = mix(hex(0xf3e0b9), hex(0xcca672), smooth(0.0f, 1.0f, depth));
    sand = mix(sand, hex(0xf6e6c4), 0.4f * smooth(0.0f, 0.6f, dunes));
    sand = sand * (1.0f + 0.16f * ripple * (0.3f + depth) + 0.07f * dunes);
    // A shade deeper than bleached white, so a white figure still stands out.
    sand = sand * (0.96f + windRipples(u, v) + footprints(u, v));
    const float sheet = washLine(u);
    // The firm wet sand the tide has just left, a broad band that still
    // holds a film of water and mirrors the sky.
    const float wetEdge = sheet + 0.04f + 0.02f * fbm(u * 3.0f, 6.0f, 3, 86);
    const float wet = smooth(wetEdge + 0.004f, wetEdge - 0.006f, v);
    ColourF wetSand = mix(hex(0xc4a57c), hex(0xd0b48c), smooth(shore, wetEdge, v));
    // The sky near the horizon, streaked, seen in the film of water.
    const float sheen = smooth(wetEdge, sheet + 0.01f, v) * (0.6f + 0.4f * fbm(u * 3.0f, v * 240.0f, 2, 87));
    wetSand = mix(wetSand, mix(hex(0xa9cbe2), hex(0xd9e8f0), smooth(shore, wetEdge, v)), 0.85f * sheen);
    sand = mix(sand, wetSand, wet);
    const float film = smooth(sheet + 0.5f * PX, sheet - 0.5f * PX, v);
    sand = mix(sand, mix(hex(0x9fd3cd), hex(0xe2eff0), 0.5f), film * 0.5f);
    const float lace =
        smooth(1.4f * PX, 0.3f * PX, std::fabs(v - sheet)) * smooth(-0.2f, 0.3f, fbm(u * 60.0f, 3.0f, 3, 88));
    sand = mix(sand, hex(0xf7f9f5), lace * 0.85f);
    // A line of dry weed and shells where the tide turned.
    const float tide = 0.585f + 0.006f * fbm(u * 4.0f, 7.0f, 3, 89);
    const float strand =
        smooth(2.0f * PX, 0.0f, std::fabs(v - tide)) * smooth(0.0f, 0.4f, fbm(u * 40.0f, v * 20.0f, 3, 90));
    sand = mix(sand, hex(0xa89478), strand * 0.45f);
    static const ColourF bits[] = {hex(0xfaf4e8), hex(0xc9b7a0), hex(0xe8d6c6)};
    ColourF pc;
    const float pa =
        flowerAt(u, v, shore, 83, bits, 3, 0.02f + 0.1f * smooth(3.0f * PX, 0.0f, std::fabs(v - tide)), &pc);
    sand = mix(sand, pc, pa * 0.8f);
    // The dunes: pale dry sand, their faces turned from the sun in shade.
    const float dune = duneTop(u);
    if (v > dune - PX) {
      const float onDune = smooth(dune - 0.5f * PX, dune + 0.5f * PX, v);
      const float face = smooth(0.0f, 0.05f, v - dune);
      // Lit from the upper left: the left dune's flank towards the beach and
      // the right dune's face turn from the sun.
      const float flank = u < 0.5f ? smooth(0.05f, 0.25f, u) : 1.0f;
      ColourF ds = mix(hex(0xf2e0bc), hex(0xb8955f), face * (0.5f + 0.5f * flank));
      // Wind streaks along the dune, sharper than the far sand.
      ds = ds * (1.0f + 0.05f * fbm(u * 40.0f, v * 60.0f, 3, 95) + 0.05f * fbm(u * 30.0f, v * 160.0f, 2, 102));
      sand = mix(sand, mix(hex(0xfff3dc), ds, smooth(0.0f, 2.0f * PX, v - dune)), onDune);
    }
    float grassLight;
    const float grass = marramAt(u, v, &grassLight);
    sand = mix(sand, mix(hex(0x6f8446), hex(0xcfcf8e), grassLight), grass);
    c = mix(c, sand, a);
    *ground = v > sheet + PX && grass < 0.5f;
  }
  return c;
}

// Lamps along the far waterfront: u of each, with its brightness.
const float kShoreLamps[][2] = {{0.035f, 0.8f}, {0.11f, 1.0f},   {0.19f, 0.7f}, {0.27f, 0.9f},
                                {0.355f, 1.0f}, {0.47f, 0.8f},   {0.56f, 1.0f}, {0.64f, 0.75f},
                                {0.73f, 0.95f}, {0.815f, 0.85f}, {0.9f, 1.0f},  {0.965f, 0.7f}};
constexpr float LAMP_V = HORIZON - 0.0035f;

// Glow of the shore lamps in the air.
float shoreLampGlow(float u, float v) {
  float g = 0;
  for (const auto& l : kShoreLamps) {
    const float du = (u - l[0]) / PX, dv = (v - LAMP_V) / PX;
    const float d2 = du * du + dv * dv;
    if (d2 < 400) g += l[1] * (std::exp(-d2 / 1.2f) + 0.18f * std::exp(-std::sqrt(d2) / 3.5f));
  }
  return g;
}

// Broken golden streaks of the shore lamps in the water.
float shoreLampStreaks(float u, float v) {
  float g = 0;
  const float below = v - HORIZON;
  for (const auto& l : kShoreLamps) {
    const float du = (u - l[0]) / PX;
    if (std::fabs(du) > 6) continue;
    const float width = 0.8f + below * 30.0f;
    const float z = 1.0f / (below + 0.004f);
    const float broken = smooth(-0.1f, 0.35f, fbm(l[0] * 50.0f, z * 2.2f, 3, 911));
    g += l[1] * std::exp(-du * du / (width * width)) * std::exp(-below / 0.06f) * broken;
  }
  return g;
}

// The promenade in front: stone slabs laid in courses on the ground plane,
// seen in perspective, a kerb along the water, and two lamps casting warm
// pools of light.
// They stand well back at the two sides, where the character seldom walks,
// and as tall as street lamps are beside a child: nearer and shorter, they
// read as bollards next to a giant.
constexpr float PROMENADE_LAMP_U[2] = {0.06f, 0.94f};
constexpr float PROMENADE_LAMP_Z = 7.5f;
// Post height in camera heights, and the lantern's size against the old
// knee-high design's.
constexpr float PROMENADE_LAMP_HEIGHT = 4.4f;
constexpr float PROMENADE_LAMP_DETAIL = 1.5f;
constexpr float TOWN_QUAY = 0.531f;
// The sky, the far shore and the houses at (u, v) above the horizon.
ColourF townAbove(float u, float v);
// A promenade lamp's coverage and colour at (u, v), its halo in *glow.
float promenadeLamp(float u, float v, ColourF* colour, float* glow);

ColourF promenade(float u, float v, float quay) {
  const float h = v - HORIZON;
  const float z = 1.0f / h, x = (u - 0.5f) * z;
  const float zKerb = 1.0f / (quay - HORIZON);
  const float kerbDepth = 0.16f;
  const float pxPerZ = h * h * N, pxPerX = N / z;
  ColourF stone;
  float joint, crossJoint = 1e9f;  // pixels to the nearest joint along x; across the courses
  uint32_t slab;
  if (v < quay + 3.5f * PX) {
    // The kerb: long coping stones, their front arris catching the sky.
    const float along = (x + 0.13f) / 0.9f;
    const float k = std::floor(along);
    joint = std::min((along - k) * 0.9f, (k + 1 - along) * 0.9f) * pxPerX;
    slab = hash3(static_cast<int>(k), 0, 912);
    stone = mix(hex(0xe2cdbd), hex(0xead7c5), unit(slab));
    stone = mix(stone, hex(0xfbe6cf), 0.7f * smooth(1.6f, 0.0f, (v - quay) / PX));
    // The coping's near edge throws a thin shadow onto the square.
    stone = stone * (1.0f - 0.3f * smooth(2.2f, 3.4f, (v - quay) / PX));
  } else {
    // Slabs laid in lanes that run from us to the water, so their long
    // joints run to the vanishing point; in each lane the cross joints are
    // staggered against the next lane's.
    const float laneWidth = 0.46f;
    const float lane = (x + 0.23f) / laneWidth;
    const int col = static_cast<int>(std::floor(lane));
    const float fl = lane - col;
    const uint32_t ch = hash3(col, 1, 913);
    const float slabLength = 0.5f + 0.25f * unit(ch);
    const float course = (zKerb - kerbDepth - z) / slabLength + unit(ch * 3u);
    int row = static_cast<int>(std::floor(course));
    float fr = course - row, piece = slabLength;
    // Some slabs are split across into two shorter ones.
    const float split = 0.35f + 0.3f * unit(hash3(col, row, 917));
    if (unit(hash3(col, row, 918)) < 0.35f) {
      const bool first = fr < split;
      piece = slabLength * (first ? split : 1 - split);
      fr = first ? fr / split : (fr - split) / (1 - split);
      row = row * 2 + (first ? 0 : 1);
    }
    slab = hash3(col, row, 914);
    joint = std::min(fl, 1 - fl) * laneWidth * pxPerX;
    crossJoint = std::min(fr, 1 - fr) * piece * pxPerZ;
    const float tone = unit(slab);
    stone = mix(mix(hex(0xd6bca9), hex(0xc9ae9c), tone), hex(0xdcc6b0), 0.4f * unit(slab * 7u));
  }
  // Wear and weathering inside each slab.
  stone = stone * (1.0f + 0.05f * fbm(x * 9.0f, z * 9.0f, 3, 915) + 0.03f * fbm(x * 40.0f, z * 40.0f, 2, 916));
  // Courses thinner than a pixel or two far off blend into the stone
  // instead of flickering.
  const float courseFade = smooth(0.8f, 3.0f, 0.5f * pxPerZ);
  const float inJoint = std::max(smooth(1.3f, 0.2f, joint), smooth(1.3f, 0.2f, crossJoint) * courseFade);
  stone = stone * (1.0f - 0.24f * inJoint);
  // The sky's glow caught on the worn stone, stronger far off.
  stone = mix(stone, hex(0xf4cfae), 0.22f * smooth(2.4f, zKerb, z));
  // The stone is wet from a shower: a damp sheen that mirrors the sky and
  // the town, stronger at grazing angles far off and broken by the joints
  // and the grain of the stone.
  const float sheen = 0.06f + 0.08f * smooth(0.12f, 0.0f, v - quay);
  const float grain = 0.85f + 0.15f * fbm(x * 30.0f, z * 30.0f, 2, 921);
  const float inJointPx = std::min(joint, crossJoint + 1.3f * (1.0f - courseFade));
  const float wet = sheen * grain * smooth(0.2f, 1.3f, inJointPx);
  const float wobble = 0.0008f * fbm(x * 6.0f, z * 6.0f, 2, 922);
  stone = mix(stone, townAbove(u + wobble, 2.0f * HORIZON - v + wobble) * 0.9f, wet);
  // Dusk falls first on the near stone: cooler and darker towards us.
  stone = mix(stone, stone * hex(0xa3a6cc), 0.5f * smooth(0.62f, 1.0f, v));
  // The lamps' warm pools of light on the stone.
  float pool = 0;
  for (float lu : PROMENADE_LAMP_U) {
    const float lx = (lu - 0.5f) * PROMENADE_LAMP_Z, lz = PROMENADE_LAMP_Z;
    const float d2 = (x - lx) * (x - lx) + (z - lz) * (z - lz) * 1.6f;
    pool += std::exp(-d2 / 0.9f);
  }
  stone = stone * (1.0f + 0.3f * pool) + hex(0xffb060) * (0.2f * pool);
  // The kerb's edge and the water just beyond it.
  const float edge = smooth(quay - 0.5f * PX, quay + 0.5f * PX, v);
  return mix(hex(0x4a3f62), stone, edge);
}

// A promenade lamp: iron post with a small plinth and a glowing lantern.
// Returns coverage and writes the colour; glow gets the halo.
float promenadeLamp(float u, float v, ColourF* colour, float* glow) {
  *glow = 0;
  float cover = 0;
  for (float lu : PROMENADE_LAMP_U) {
    constexpr float k = PROMENADE_LAMP_DETAIL;
    const float base = HORIZON + 1.0f / PROMENADE_LAMP_Z;
    const float height = PROMENADE_LAMP_HEIGHT / PROMENADE_LAMP_Z;
    const float top = base - height;
    const float head = top + 0.004f * k;
    const float du = std::fabs(u - lu);
    const float dx = (u - lu) / PX, dy = (v - (head + 0.012f * k)) / PX;
    *glow += std::exp(-std::sqrt(dx * dx + dy * dy * 0.8f) / (12.0f * k));
    if (du > 0.012f * k || v < top - 0.004f * k || v > base + PX) continue;
    const float postHalf = 0.0022f + 0.0014f * smooth(base - 0.03f, base, v);
    // Lantern: a dark frame round warm panes, wider at the top.
    const float lh = 0.024f * k;
    const float lanternHalf = (0.0085f - 0.0035f * clamp01((v - head) / lh)) * k;
    const float lantern = smooth(lanternHalf + 0.5f * PX, lanternHalf - 0.5f * PX, du) *
                          smooth(head - 0.5f * PX, head + 0.5f * PX, v) *
                          smooth(head + lh + 0.5f * PX, head + lh - 0.5f * PX, v);
    const float pane = smooth(lanternHalf - 0.6f * PX, lanternHalf - 1.4f * PX, du) *
                       smooth(head + 1.0f * PX, head + 2.0f * PX, v) *
                       smooth(head + lh - 1.0f * PX, head + lh - 2.0f * PX, v) * smooth(0.4f * PX, 1.0f * PX, du);
    const float capHalf = 0.0105f * k;
    const float cap =
        smooth(capHalf + 0.5f * PX, capHalf - 0.5f * PX, du * (1.0f + 0.5f * clamp01((head - v) / (0.006f * k)))) *
        smooth(head - 0.0065f * k, head - 0.0055f * k, v) * smooth(head + 0.0005f, head - 0.0005f, v);
    const float finial =
        smooth(1.0f * PX, 0.3f * PX, du) * smooth(head - 0.011f * k, head - 0.01f * k, v) * (v < head ? 1.0f : 0.0f);
    const float post = smooth(postHalf + 0.5f * PX, postHalf - 0.5f * PX, du) * smooth(head + lh, head + lh + PX, v) *
                       smooth(base + 0.5f * PX, base - 0.5f * PX, v);
    const float iron = std::max(std::max(std::max(post, cap), finial), lantern);
    if (iron > cover) {
      cover = iron;
      const ColourF metal = mix(hex(0x4f4560), hex(0x7a6a86), smooth(-1.0f, 1.0f, (lu - u) / postHalf) * 0.6f);
      const ColourF light = mix(hex(0xffe9a0), hex(0xff9a30), smooth(0.0f, 1.0f, du / lanternHalf));
      *colour = mix(metal, light, pane);
    }
  }
  return cover;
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
  const Stop sky[] = {{0.0f, hex(0x55578f)},
                      {0.18f, hex(0x9c83b4)},
                      {0.32f, hex(0xe9a29a)},
                      {0.42f, hex(0xfbbf8e)},
                      {0.5f, hex(0xffdca0)}};
  ColourF c = ramp(sky, v);
  const float du = u - 0.42f, dv = v - 0.515f;
  c = c + hex(0xffb070) * (0.55f * std::exp(-std::sqrt(du * du * 0.3f + dv * dv * 3.0f) / 0.12f));
  // Long streaks of cloud, lit from below.
  const float cl = planeClouds(u, v, HORIZON - 0.01f, 0.5f, 6.0f, 905);
  const ColourF lit = mix(hex(0xb98aa8), hex(0xffb59a), smooth(0.22f, 0.45f, v));
  c = mix(c, lit, cl * 0.75f);
  // A first star or two.
  const float s1 = std::exp(-((u - 0.81f) * (u - 0.81f) + (v - 0.07f) * (v - 0.07f)) / (0.0018f * 0.0018f));
  const float s2 = std::exp(-((u - 0.23f) * (u - 0.23f) + (v - 0.12f) * (v - 0.12f)) / (0.0014f * 0.0014f));
  return c + hex(0xfff4e0) * (s1 * 0.8f + s2 * 0.5f);
}

ColourF townAbove(float u, float v) {
  static const std::vector<Building> city = makeSkyline();
  const ColourF glow = hex(0xffc890);
  ColourF c = duskSky(u, v);
  // Trees along the far shore, then the houses.
  const float trees = HORIZON - 0.012f - 0.008f * (0.5f + 0.5f * fbm(u * 60.0f, 2.0f, 3, 906));
  c = mix(c, mix(hex(0x7c7a98), glow, 0.12f), smooth(trees - 0.5f * PX, trees + 0.5f * PX, v));
  ColourF bc;
  const float a = skylineAt(city, u, v, glow, &bc);
  c = mix(c, bc, a);
  return c + hex(0xffd08a) * shoreLampGlow(u, v);
}

ColourF townScene(float u, float v) {
  if (v < HORIZON) return townAbove(u, v);
  const float quay = TOWN_QUAY;
  if (v < quay) {
    // The river between the quay and the town: the sky and the houses
    // mirrored, but broken by the wavelets into a shimmer of bands, each
    // showing the sky a little higher or lower and shifted sideways, dark
    // in the troughs and bright on the faces turned to the sky.
    const float depth = (v - HORIZON) / (quay - HORIZON);
    const float z = 1.0f / (v - HORIZON + 0.0015f);
    const float wave = std::sin(z * 0.9f + 5.0f * fbm(u * 14.0f, z * 0.05f, 3, 907));
    const float chop = fbm(u * 60.0f, z * 0.4f, 2, 910);
    const float mu = u + (0.004f + 0.006f * depth) * wave + 0.002f * chop;
    const float mv = 2.0f * HORIZON - v + (0.002f + 0.005f * depth) * (wave + 0.6f * chop);
    ColourF c = townAbove(mu, std::min(mv, HORIZON - 0.5f * PX));
    // Water takes some of its own colour and loses light in the troughs.
    c = c * (0.8f + 0.12f * wave + 0.06f * chop);
    c = mix(c, hex(0x7a6a98), 0.22f + 0.2f * depth);
    // The quay wall's shade on the water just below the square's edge.
    c = mix(c, hex(0x4a3f62), 0.75f * smooth(quay - 4.0f * PX, quay - 0.5f * PX, v));
    // Broken glitter of the low sun's glow on the faces of the wavelets.
    const float glitter =
        std::exp(-std::fabs(u - 0.42f) / 0.09f) * smooth(0.55f, 0.9f, wave * 0.5f + 0.5f + 0.3f * chop);
    return c + hex(0xffd0a0) * (0.35f * glitter) + hex(0xffc070) * (0.9f * shoreLampStreaks(u, v));
  }
  return promenade(u, v, quay);
}

// Iron bollards along the quay's edge, so that where the square ends and
// the water begins reads at once: coverage, the colour in *colour.
float quayBollard(float u, float v, ColourF* colour) {
  const float zq = 1.0f / (TOWN_QUAY - HORIZON);
  const float spacing = 2.4f / zq, half = 0.1f / zq, height = 0.42f / zq;
  const float base = TOWN_QUAY + 1.5f * PX, top = base - height;
  if (v < top - PX || v > base + PX) return 0;
  const float k = std::round((u - 0.5f) / spacing);
  const float du = u - (0.5f + k * spacing);
  // A post with a domed cap, a little wider at the collar under it.
  const float capR = half * 1.1f;
  const float w = v < top + capR
                      ? capR * std::sqrt(std::max(0.0f, 1.0f - (top + capR - v) * (top + capR - v) / (capR * capR)))
                      : half * (1.0f + 0.3f * smooth(top + capR + 1.5f * PX, top + capR + 0.5f * PX, v));
  const float a = smooth(w + 0.5f * PX, w - 0.5f * PX, std::fabs(du)) * smooth(base + 0.5f * PX, base - 0.5f * PX, v);
  // The glow of the sky catches the side turned to it.
  const float lit = smooth(0.0f, 1.0f, (0.42f - u) * du > 0 ? std::fabs(du) / half : 0.0f);
  *colour = mix(hex(0x3a3150), hex(0x9a7f8e), 0.6f * lit);
  return a;
}

// Ground: the promenade behind its kerb, not the lamp posts.
ColourF townDusk(float u, float v, bool* ground) {
  ColourF c = townScene(u, v);
  ColourF bollard;
  const float b = quayBollard(u, v, &bollard);
  c = mix(c, bollard, b);
  ColourF lamp;
  float glow;
  const float a = promenadeLamp(u, v, &lamp, &glow);
  c = mix(c, lamp, a);
  *ground = v > TOWN_QUAY + 1.5f * PX && a < 0.5f && b < 0.5f;
  return c + hex(0xffb060) * (0.7f * glow * (1.0f - a));
}

// The meadow's grass in tufts: each root sends up a fan of three to six
// blades of its own lengths and lean, tufts differ in size and shade, and a
// slow noise thins them to bare patches and thickens them to clumps, so no
// row repeats the one before it. Rows deepen towards us as in
// scene::grassBladesAt. Returns the coverage; *light gets the blade's light
// (root to tip) and *shade the tuft's own shade (-1 dark to 1 pale).
template <class Rooted>
float meadowTuftsAt(float u, float v, float top, uint32_t seed, Rooted rooted, float* light, float* shade) {
  const GrassRows rows(top);
  *light = 0;
  *shade = 0;
  if (v < top) return 0;
  const int row = static_cast<int>(std::floor(rows.rowAt((v - top) / rows.span)));
  float cover = 0;
  for (int r = row; r <= row + 5; ++r) {
    const float d = rows.depthOf(static_cast<float>(r) + 0.5f);
    if (d > 1.1f) break;
    const float size = GrassRows::size(d);
    const float cell = 1.6f * size, len = 2.4f * size;
    const int cx = static_cast<int>(std::floor(u / cell));
    for (int k = cx - 2; k <= cx + 2; ++k) {
      const uint32_t h = hash3(k, r, seed);
      const float ru = (k + unit(h * 3u)) * cell;
      const float rv = top + rows.span * rows.depthOf(static_cast<float>(r) + unit(h * 5u));
      const float lush = fbm(ru * 9.0f, rv * 20.0f, 2, seed + 1);
      if (unit(h) > 0.3f + 0.6f * smooth(-0.45f, 0.35f, lush)) continue;
      if (!rooted(ru, rv)) continue;
      const float grow = unit(h * 7u);
      const float scale =
          (0.45f + 0.6f * grow + 0.5f * grow * grow * grow) * (0.75f + 0.4f * smooth(-0.3f, 0.5f, lush));
      const float lean = (unit(h * 11u) - 0.5f) * 0.8f;
      const int blades = 3 + static_cast<int>(unit(h * 19u) * 3.99f);
      for (int b = 0; b < blades; ++b) {
        const uint32_t hb = hash3(b, static_cast<int>(h & 0xffff), seed + 2);
        const float fan = blades > 1 ? static_cast<float>(b) / (blades - 1) - 0.5f : 0.0f;
        const float angle = lean + fan * (0.7f + 0.5f * unit(hb)) + (unit(hb * 3u) - 0.5f) * 0.25f;
        const float l = len * scale * (0.4f + 0.6f * unit(hb * 5u)) * (1.0f - 0.4f * std::fabs(fan));
        const float bu = ru + (unit(hb * 7u) - 0.5f) * 0.25f * size;
        float t;
        const float a = bladeCover(u, v, bu, rv, angle, l, 0.25f, 0.3f + 0.45f * d, 0.8f, &t);
        if (a > cover) {
          cover = a;
          *light = clamp01(t * (0.7f + 0.3f * unit(hb * 17u)));
          *shade = unit(h * 23u) * 2.0f - 1.0f;
        }
      }
    }
  }
  return cover * smooth(0.02f, 0.25f, (v - top) / rows.span);
}

// A meadow under a wide sky: big summer cumulus, a line of far trees, a lone
// tree on a rise, flowers thick in the grass, cloud shadows drifting over it.
// Ground: the meadow and the track, not the hedgerow or the lone tree.
ColourF meadow(float u, float v, bool* ground) {
  *ground = false;
  const float horizon = HORIZON + 0.005f;
  const Stop sky[] = {{0.0f, hex(0x3d79cf)}, {0.22f, hex(0x6fa0dc)}, {0.4f, hex(0xa9c8e8)}, {0.51f, hex(0xdce9f3)}};
  ColourF c = ramp(sky, v);
  static const Billow clouds[] = {
      makeBillow(0.28f, 0.31f, 0.42f, 0.26f, 401),   makeBillow(0.80f, 0.22f, 0.32f, 0.19f, 402),
      makeBillow(0.6f, 0.42f, 0.2f, 0.075f, 403),    makeBillow(0.08f, 0.455f, 0.16f, 0.05f, 404),
      makeBillow(0.95f, 0.475f, 0.11f, 0.035f, 405), makeBillow(0.42f, 0.488f, 0.1f, 0.025f, 406)};
  if (v < horizon) {
    for (const Billow& cl : clouds) {
      float a, l, under;
      billowAt(cl, u, v, 0.55f, -0.85f, &a, &l, &under);
      if (a <= 0) continue;
      ColourF cc = mix(mix(hex(0xa9b6cc), hex(0x93a3bf), under), hex(0xffffff), l);
      cc = mix(cc, hex(0xfff9ee), 0.3f * l * l);
      cc = mix(cc, hex(0xdce9f3), clamp01((cl.base - 0.25f) * 2.0f));
      c = mix(c, cc, a);
    }
    // Far trees and hills, blue with distance.
    const Ridge far{horizon - 0.004f, 0.022f, 5.0f, 410};
    const float fc = far.crest(u);
    c = mix(c, mix(hex(0x86a0b4), hex(0xa8bccb), 0.3f + 0.3f * fbm(u * 80.0f, v * 80.0f, 2, 411)),
            smooth(fc - 0.5f * PX, fc + 0.5f * PX, v));
  }
  // The rolling meadow, on a ground plane seen in perspective: gentle swells
  // lit from the upper right, the shadows of the clouds drifting over, a
  // farm track winding away and a hedgerow with trees across the middle.
  const Ridge rise{horizon + 0.002f, 0.03f, 1.2f, 412};
  const float gc = rise.crest(u) + 0.03f * std::exp(-(u - 0.76f) * (u - 0.76f) / 0.02f) * -1.0f;
  const float ga = smooth(gc - 0.6f * PX, gc + 0.6f * PX, v);
  *ground = ga >= 0.5f;
  if (ga > 0) {
    const float depth = clamp01((v - gc) / (1.0f - gc));
    // Past about sixty units the ground is only haze; keep the plane finite.
    // The rise stands above the horizon, where the plane's depth stops
    // changing down the picture: its features fade out there instead of
    // turning into streaks down the hill.
    const float h = std::max(v - horizon, 0.0f) + 0.016f;
    const float z = 1.0f / h, x = (u - 0.5f) * z;
    const float onPlane = smooth(0.0f, 0.025f, v - horizon);
    auto swellAt = [](float sx, float sz) { return fbm(sx * 0.22f, sz * 0.3f, 3, 419); };
    const float e = 0.05f;
    const float lightSwell = (swellAt(x + e, z - e) - swellAt(x - e, z + e)) / (2 * e);
    const float grass = fbm(u * (50.0f + 420.0f * depth * depth), v * (25.0f + 70.0f * depth), 4, 413);
    const float field = fbm(x * 0.35f, z * 0.5f, 3, 414);
    ColourF g = mix(hex(0xbcc97a), hex(0x9cc462), smooth(0.0f, 0.5f, depth));
    g = mix(g, hex(0xc9c672), 0.35f * smooth(0.0f, 0.6f, field) * onPlane);  // riper patches
    g = g * (1.0f + 0.12f * grass * (0.4f + depth) + (clamp01(0.5f + 1.2f * lightSwell) * 0.16f - 0.08f) * onPlane);
    // The track: two worn ruts and a grassy middle, wandering off.
    auto trackAt = [](float tz) {
      return 0.9f * std::sin(0.2f * tz + 0.4f) + 0.35f * std::sin(0.57f * tz + 2.1f) - 0.55f +
             0.08f * fbm(tz * 0.6f, 1.0f, 2, 420);
    };
    const float trackX = trackAt(z);
    // Each rut is narrower than the grass between them, and its edges
    // wander along the track, not across it, where they would turn ragged.
    const float off = std::fabs(x - trackX);
    const float side = x < trackX ? 0.0f : 1.0f;
    const float inner = 0.1f + 0.02f * fbm(z * 1.5f, 1.0f + side, 2, 421);
    const float outer = 0.28f + 0.025f * fbm(z * 1.2f, 3.0f + side, 2, 428);
    const float soft = 0.7f * z * PX;  // under a pixel
    const float rut = smooth(inner - soft, inner + soft, off) * smooth(outer + soft, outer - soft, off);
    const float track = rut * smooth(40.0f, 14.0f, z);
    // Worn down in the middle of each rut, where the wheels run.
    const float across = clamp01((off - inner) / (outer - inner));
    ColourF earth = mix(hex(0xdccaa4), hex(0xc8b189), 0.5f + 0.5f * fbm(x * 6.0f, z * 6.0f, 3, 422));
    earth = earth * (1.0f - 0.1f * smooth(0.5f, 0.0f, std::fabs(across - 0.5f)));
    g = mix(g, earth, track * 0.9f);
    // Cloud shadows, soft-edged and sparse.
    const float shadow = smooth(0.18f, 0.32f, fbm(x * 0.06f + 0.3f, z * 0.05f, 3, 416)) * onPlane;
    g = g * (1.0f - 0.2f * shadow);
    g = mix(g, g * hex(0xb8c8e8), 0.25f * shadow);
    // The lone tree's shadow pooled round its foot, high sun from the right.
    {
      const float tu = 0.76f, tb = rise.crest(tu) - 0.028f;
      const float du = (u - tu + 0.006f) / 0.036f, dv = (v - tb - 0.0015f) / 0.0045f;
      g = g * (1.0f - 0.3f * smooth(1.0f, 0.6f, std::sqrt(du * du + dv * dv)));
    }
    g = mix(g, hex(0xcfdde6), 0.35f * smooth(0.15f, 0.0f, depth));  // haze on the far fields
    static const ColourF flowers[] = {hex(0xf6dc5a), hex(0xf8f5ea), hex(0xc9aedc), hex(0xf6dc5a), hex(0xdc6a50)};
    const float drift = smooth(0.1f, 0.45f, fbm(x * 0.5f, z * 0.4f, 3, 423) * 0.5f + 0.25f);
    ColourF fc;
    // Grass standing up near us, its tips lit from above; the flowers on
    // one grid for the whole field, so none is smeared down the rise.
    float bladeLight;
    // None grows in the ruts, though they lean in over the edges.
    auto rooted = [&](float ru, float rv) {
      const float rz = 1.0f / (std::max(rv - horizon, 0.0f) + 0.016f);
      const float roff = std::fabs((ru - 0.5f) * rz - trackAt(rz));
      return rv >= gc + 2.0f * PX && (roff < 0.11f || roff > 0.27f || rz > 40.0f);
    };
    float tuftShade;
    const float blade = meadowTuftsAt(u, v, horizon, 429, rooted, &bladeLight, &tuftShade) * smooth(0.25f, 0.6f, depth);
    ColourF bladeColour = mix(hex(0x6ea048), hex(0xb9d46e), bladeLight);
    bladeColour = tuftShade < 0 ? mix(bladeColour, hex(0x4f8a3c), -0.45f * tuftShade)
                                : mix(bladeColour, hex(0xc2c868), 0.35f * tuftShade);
    g = mix(g, mix(bladeColour, hex(0xeef2b0), smooth(0.7f, 1.0f, bladeLight) * 0.4f), 0.75f * blade);
    const float fa =
        flowerAt(u, v, horizon, 417, flowers, 5, (0.05f + 0.45f * drift) * smooth(0.15f, 0.5f, depth), &fc);
    g = mix(g, fc, 0.85f * fa * (1.0f - track));
    c = mix(c, g, ga);
    // Two hedgerows with trees standing out of them, the far one smaller
    // and paler in the haze, painted far to near.
    auto hedgerow = [&](float at, float scale, float haze, uint32_t seed, float u0, float u1) {
      const float hz = 1.0f / (at - horizon);
      const float hedgeV = horizon + 1.0f / (hz + 2.0f * scale * fbm(u * 1.5f, 3.0f, 2, seed));
      const float trees = fbm(u * 26.0f / scale, 5.0f, 3, seed + 1);
      const float hedgeTop = hedgeV - scale * (0.007f + 0.02f * smooth(-0.1f, 0.45f, trees)) -
                             0.003f * scale * fbm(u * 120.0f, 6.0f, 2, seed + 2);
      const float inHedge = smooth(hedgeTop - 0.5f * PX, hedgeTop + 0.5f * PX, v) * smooth(hedgeV + PX, hedgeV, v) *
                            smooth(u0, u0 + 0.06f, u) * smooth(u1, u1 - 0.08f, u) *
                            smooth(0.3f, 0.45f, std::fabs(x - trackX));
      if (inHedge >= 0.5f) *ground = false;
      if (inHedge > 0) {
        const float leaf = fbm(u * 300.0f, v * 300.0f, 2, seed + 3);
        ColourF hc = mix(hex(0x4f7540), hex(0x93b360), clamp01(0.55f + 0.7f * leaf - 30.0f * (v - hedgeTop) / scale));
        hc = mix(hc, hex(0xcfdde6), haze);
        c = mix(c, hc, inHedge);
      }
    };
    hedgerow(0.5215f, 0.55f, 0.45f, 430, -0.2f, 0.62f);
    hedgerow(0.538f, 1.0f, 0.15f, 424, 0.12f, 0.98f);
  }
  // The lone tree on the rise.
  const float tu = 0.76f, tb = rise.crest(tu) - 0.028f;
  const float trunk = smooth(0.0035f, 0.0025f, std::fabs(u - tu)) * smooth(tb - 0.04f, tb - 0.039f, v) *
                      smooth(tb + 0.003f, tb + 0.002f, v);
  c = mix(c, hex(0x6d5d4c), trunk);
  if (trunk >= 0.5f) *ground = false;
  {
    float best = -1, nx = 0;
    const Puff crowns[] = {{tu, tb - 0.06f, 0.03f},
                           {tu - 0.025f, tb - 0.048f, 0.022f},
                           {tu + 0.026f, tb - 0.05f, 0.024f},
                           {tu - 0.01f, tb - 0.082f, 0.022f},
                           {tu + 0.012f, tb - 0.08f, 0.02f}};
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
    if (a >= 0.5f) *ground = false;
    if (a > 0) {
      // The crown as one mass lit from the upper right, dark underneath,
      // with each clump rounded by the same light.
      const float mu = (u - tu) / 0.05f, mv = (v - (tb - 0.064f)) / 0.045f;
      const float mass = 0.5f * mu - 0.7f * mv;
      ColourF t = mix(hex(0x40603c), hex(0x9cbd6c), clamp01(0.42f + 0.3f * mass + 0.2f * nx + 0.3f * leaf));
      t = t * (1.0f - 0.25f * smooth(0.2f, 1.0f, mv));
      c = mix(c, mix(t, hex(0xcfdde6), 0.12f), a);
    }
  }
  return c;
}

template <class Painter>
void paint(const Painter& painter, LinearImage* img, std::vector<uint8_t>* ground) {
  ground->assign(static_cast<size_t>(BACKGROUND_SIZE) * BACKGROUND_SIZE, 0);
  for (int y = 0; y < BACKGROUND_SIZE; ++y)
    for (int x = 0; x < BACKGROUND_SIZE; ++x) {
      bool walkable = false;
      const ColourF c = painter((x + 0.5f) * PX, (y + 0.5f) * PX, &walkable);
      img->at(x, y) = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
      (*ground)[static_cast<size_t>(y) * BACKGROUND_SIZE + x] = walkable ? 1 : 0;
    }
}

}  // namespace

const char* backgroundName(int which) {
  static const char* names[BACKGROUND_COUNT] = {"dawn over hills", "seaside", "town at dusk",
                                                "meadow under a wide sky"};
  return which >= 0 && which < BACKGROUND_COUNT ? names[which] : "?";
}

LinearImage renderBackground(int which, std::vector<uint8_t>* ground) {
  std::vector<uint8_t> unused;
  if (!ground) ground = &unused;
  LinearImage img;
  img.width = img.height = BACKGROUND_SIZE;
  img.px.resize(static_cast<size_t>(BACKGROUND_SIZE) * BACKGROUND_SIZE);
  switch (which) {
    case 0: {
      const DawnHills dawn;
      paint([&](float u, float v, bool* g) { return dawn.at(u, v, g); }, &img, ground);
      break;
    }
    case 1:
      paint(seaside, &img, ground);
      break;
    case 2:
      paint(townDusk, &img, ground);
      break;
    default:
      paint(meadow, &img, ground);
      break;
  }
  return img;
}

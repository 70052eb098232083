// The lettered and drawn pictures: the overlay (logo and address strip),
// the dialog logo, the icon and the hand cursor.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/utf8.h"
#include "pictures/pictures.h"
#include "pictures/scene_kit.h"

using namespace scene;

namespace {

// Turns lettering and shapes given by distance formulas into finished pictures. Text goes through
// FreeType in letter and is trimmed to its lit pixels. The logo, the dialog picture and the icon
// are computed oversized and averaged down, which smooths their edges, while the address strip is
// lettered at final size. Results then become palette indices or RGBA bytes. figureDistance and
// emblemScene serve both the icon and the dialog logo, so a change there shows in both.
const std::string kFontDir = ORVAE_FONT_DIR;

// Owns both handles and frees the face before the library it came from. If open fails halfway, the
// destructor releases what was obtained. Must not be copied, as both copies would free the same
// handles.
struct Font {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~Font() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  bool open(const std::string& file, std::string* why) {
    if (FT_Init_FreeType(&lib) != 0) {
      *why = "FreeType would not start";
      return false;
    }
    const std::string path = kFontDir + "/" + file;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
      *why = "cannot open the font " + path;
      return false;
    }
    return true;
  }
};

// Lettering on one line at a pixel size: coverage as wide as the text and
// as tall as the font's line, with the baseline at *baseline. widthSize,
// when given, sets the horizontal size apart from the vertical one; embolden
// thickens every stroke by that many pixels.
bool letter(Font& font, const std::string& text, int pixelSize, float tracking, Coverage* out, int* baseline,
            std::string* why, int widthSize = 0, float embolden = 0) {
  // A width of 0 tells FreeType to use the height for both, which the default widthSize relies on.
  if (FT_Set_Pixel_Sizes(font.face, static_cast<FT_UInt>(widthSize), static_cast<FT_UInt>(pixelSize)) != 0) {
    *why = "font size refused";
    return false;
  }
  const std::vector<uint32_t> cps = decodeUtf8(text);
  // Font metrics are in 26.6 fixed point, so shifting by 6 gives whole pixels; the descender is
  // negative below the baseline, so -640 becomes a descent of 10.
  const int ascent = static_cast<int>(font.face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(font.face->size->metrics.descender >> 6));
  // First pass for the width, second to draw.
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes must move the pen identically, or the drawing would not fit the width measured
    // by the first. It starts at 1 to leave a column for ink left of the origin.
    float pen = 1;
    FT_UInt previous = 0;
    for (uint32_t cp : cps) {
      const FT_UInt g = FT_Get_Char_Index(font.face, cp);
      if (g == 0) {
        *why = "the font has no glyph for U+" + std::to_string(cp);
        return false;
      }
      if (previous && FT_HAS_KERNING(font.face)) {
        FT_Vector k;
        FT_Get_Kerning(font.face, previous, g, FT_KERNING_DEFAULT, &k);
        pen += k.x / 64.0f;
      }
      const FT_GlyphSlot slot = font.face->glyph;
      // Order matters: the outline is loaded, thickened, then rendered, since rendering turns the
      // slot into a bitmap. Embedded bitmaps are refused so that there is an outline to thicken.
      // An embolden of 0.6 pixels is 38 in 26.6 units.
      if (FT_Load_Glyph(font.face, g, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
          (embolden > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE &&
           FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(embolden * 64))) != 0) ||
          FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
        *why = "glyph would not render";
        return false;
      }
      if (pass == 1) {
        const FT_Bitmap& bm = slot->bitmap;
        const int x0 = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
        const int y0 = ascent - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
          for (unsigned c = 0; c < bm.width; ++c) {
            const int x = x0 + static_cast<int>(c), y = y0 + static_cast<int>(r);
            if (x < 0 || y < 0 || x >= out->width || y >= out->height) continue;
            float& a = out->a[static_cast<size_t>(y) * out->width + x];
            // Neighbouring glyphs may overlap, so their coverage adds up and stops at 1.
            a = std::min(1.0f, a + bm.buffer[r * bm.pitch + c] / 255.0f);
          }
      }
      // FT_Outline_Embolden leaves the advance alone, so the extra thickness is added here to keep
      // the gaps between letters.
      pen += slot->advance.x / 64.0f + tracking + embolden;
      previous = g;
    }
    if (pass == 0) {
      out->width = static_cast<int>(std::ceil(pen)) + 2;
      out->height = ascent + descent;
      out->a.assign(static_cast<size_t>(out->width) * out->height, 0.0f);
    }
  }
  *baseline = ascent;
  return true;
}

// Trims to the lit pixels.
Coverage trim(const Coverage& c) {
  // The box starts inside out, so an x1 still at -1 means nothing was lit and the default Coverage
  // is returned.
  int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.a[static_cast<size_t>(y) * c.width + x] > 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  Coverage t;
  if (x1 < 0) return t;
  t.width = x1 - x0 + 1;
  t.height = y1 - y0 + 1;
  t.a.resize(static_cast<size_t>(t.width) * t.height);
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x)
      t.a[static_cast<size_t>(y) * t.width + x] = c.a[static_cast<size_t>(y + y0) * c.width + x + x0];
  return t;
}

// Box-averages a supersampled coverage down by an integer factor.
Coverage shrink(const Coverage& c, int f) {
  Coverage s;
  s.width = c.width / f;
  s.height = c.height / f;
  s.a.assign(static_cast<size_t>(s.width) * s.height, 0.0f);
  for (int y = 0; y < s.height * f; ++y)
    for (int x = 0; x < s.width * f; ++x)
      s.a[static_cast<size_t>(y / f) * s.width + x / f] += c.a[static_cast<size_t>(y) * c.width + x];
  for (float& v : s.a) v /= static_cast<float>(f * f);
  return s;
}

// Square dilation by r pixels (separable maximum).
Coverage dilate(const Coverage& c, int r) {
  // h takes the maximum along rows, then v takes the maximum of h along columns, which together
  // cover the square. At r = 12 that reads 50 samples a pixel instead of 625. Windows are cut at
  // the borders, so the size stays the same.
  Coverage h = c, v = c;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float m = 0;
      for (int k = std::max(0, x - r); k <= std::min(c.width - 1, x + r); ++k)
        m = std::max(m, c.a[static_cast<size_t>(y) * c.width + k]);
      h.a[static_cast<size_t>(y) * c.width + x] = m;
    }
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float m = 0;
      for (int k = std::max(0, y - r); k <= std::min(c.height - 1, y + r); ++k)
        m = std::max(m, h.a[static_cast<size_t>(k) * c.width + x]);
      v.a[static_cast<size_t>(y) * c.width + x] = m;
    }
  return v;
}

// The wordmark with its orbit, white on black, at f times the final size,
// inside width x height final pixels.
bool logoArt(int width, int height, int f, Coverage* out, std::string* why) {
  Font font;
  if (!font.open("DejaVuSans-Bold.ttf", why)) return false;
  Coverage text;
  int baseline = 0;
  if (!letter(font, "Orvae", 58 * f, -1.5f * f, &text, &baseline, why)) return false;
  text = trim(text);
  Coverage art;
  art.width = width * f;
  art.height = height * f;
  art.a.assign(static_cast<size_t>(art.width) * art.height, 0.0f);
  const float cx = art.width * 0.5f, cy = art.height * 0.5f + 2.0f * f;
  const int tx = static_cast<int>(cx - text.width * 0.5f), ty = static_cast<int>(cy - text.height * 0.5f);
  Coverage placed = art;
  for (int y = 0; y < text.height; ++y)
    for (int x = 0; x < text.width; ++x) {
      const int X = tx + x, Y = ty + y;
      if (X >= 0 && Y >= 0 && X < art.width && Y < art.height)
        placed.a[static_cast<size_t>(Y) * art.width + X] = text.a[static_cast<size_t>(y) * text.width + x];
    }
  const Coverage nearText = dilate(placed, 3 * f);
  // A tilted ellipse round the word, wide and tall enough to clear the
  // letters: cutting through one read as a clipping fault. Where a stroke
  // still comes near them, its far half passes behind the letters and its
  // near half in front with a dark gap cut round it.
  const float rx = 124.0f * f, ry = 46.0f * f, tilt = -0.1f;
  const float ct = std::cos(tilt), st = std::sin(tilt);
  const float stroke = 2.4f * f, gap = 2.6f * f;
  auto ringAt = [&](float x, float y, float* dist, bool* front) {
    const float px = (x - cx) * ct + (y - cy) * st, py = -(x - cx) * st + (y - cy) * ct;
    const float fval = px * px / (rx * rx) + py * py / (ry * ry) - 1.0f;
    const float gx = 2 * px / (rx * rx), gy = 2 * py / (ry * ry);
    *dist = std::fabs(fval) / std::max(1e-6f, std::sqrt(gx * gx + gy * gy));
    *front = py > 0;
    // The stroke thins towards its ends at the left, like a swept trail.
    const float angle = std::atan2(py / ry, px / rx);
    return angle;
  };
  // A four-pointed sparkle where the ring comes round in front.
  const float sx = cx + 106.0f * f, sy = cy - 40.0f * f;
  for (int y = 0; y < art.height; ++y)
    for (int x = 0; x < art.width; ++x) {
      const size_t i = static_cast<size_t>(y) * art.width + x;
      float d;
      bool front;
      const float angle = ringAt(x + 0.5f, y + 0.5f, &d, &front);
      // Taper: full width on the right, fading to nothing at the far left.
      const float taper = 0.25f + 0.75f * (0.5f + 0.5f * std::cos(angle));
      const float w = stroke * taper;
      const float ring = clamp01(w - d + 0.5f);
      float t = placed.a[i];
      if (front) {
        t *= clamp01(d - (w + gap) + 0.5f);
        t = std::max(t, ring);
      } else {
        t = std::max(t, ring * (1.0f - nearText.a[i]));
      }
      const float dx = std::fabs(x + 0.5f - sx), dy = std::fabs(y + 0.5f - sy);
      const float arm = 11.0f * f;
      const float star = clamp01(1.0f - (std::pow(dx / arm, 0.5f) + std::pow(dy / arm, 0.5f))) * 3.0f;
      art.a[i] = std::max(t, clamp01(star));
    }
  *out = art;
  return true;
}

// The walking figure of the icon and the logo, in units where it stands
// from y = -1 (head top) to y = 0.5 (feet); negative inside.
float figureDistance(float x, float y) {
  // Distance to a segment less a radius. h is the nearest point's position along it, clamped so
  // that beyond the ends the distance is to the end point. The two ends must differ, or the
  // division is by zero.
  auto capsule = [](float px, float py, float ax, float ay, float bx, float by, float r) {
    const float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    const float h = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    const float dx = pax - bax * h, dy = pay - bay * h;
    return std::sqrt(dx * dx + dy * dy) - r;
  };
  // Taking the smallest of the part distances joins the parts into one shape. Results are in
  // figure units, so callers multiply by the scale they divided by to get pixels.
  float d = std::sqrt((x - 0.02f) * (x - 0.02f) + (y + 0.84f) * (y + 0.84f)) - 0.15f;
  d = std::min(d, capsule(x, y, 0.0f, -0.62f, -0.02f, -0.22f, 0.12f));
  // Limbs are chains: this segment ends at (-0.17, 0.12), where the next begins, and a foot starts
  // at the lower end of its leg. Move a joint in both places or the limb comes apart.
  d = std::min(d, capsule(x, y, -0.02f, -0.2f, -0.17f, 0.12f, 0.075f));
  d = std::min(d, capsule(x, y, -0.17f, 0.12f, -0.3f, 0.44f, 0.065f));
  d = std::min(d, capsule(x, y, 0.0f, -0.2f, 0.16f, 0.1f, 0.075f));
  d = std::min(d, capsule(x, y, 0.16f, 0.1f, 0.24f, 0.46f, 0.065f));
  d = std::min(d, capsule(x, y, 0.24f, 0.46f, 0.34f, 0.46f, 0.05f));
  d = std::min(d, capsule(x, y, -0.3f, 0.44f, -0.2f, 0.47f, 0.05f));
  d = std::min(d, capsule(x, y, 0.0f, -0.56f, -0.2f, -0.32f, 0.06f));
  d = std::min(d, capsule(x, y, -0.2f, -0.32f, -0.24f, -0.08f, 0.055f));
  d = std::min(d, capsule(x, y, 0.02f, -0.56f, 0.2f, -0.36f, 0.06f));
  d = std::min(d, capsule(x, y, 0.2f, -0.36f, 0.32f, -0.2f, 0.055f));
  return d;
}

// A small dawn landscape behind the figure, for the icon and the logo; u, v
// in 0..1 over the picture.
ColourF emblemScene(float u, float v) {
  const Stop sky[] = {{0.0f, hex(0x5f86c8)}, {0.45f, hex(0xb3bfe0)}, {0.62f, hex(0xffd2a8)}, {0.7f, hex(0xffe2b8)}};
  ColourF c = ramp(sky, v);
  const float du = u - 0.7f, dv = v - 0.6f;
  const float d = std::sqrt(du * du + dv * dv);
  // Layers are painted back to front: glow, disc, far hills, near hills. At u = 0.7 the far ridge
  // lies at about 0.649, so it covers the bottom of the disc, which is centred at 0.6 with a
  // radius near 0.07.
  c = c + hex(0xffc07a) * (0.7f * std::exp(-d / 0.12f));
  c = mix(c, hex(0xfff6e4), smooth(0.075f, 0.065f, d));
  const float far = 0.64f - 0.06f * std::sin(u * 4.0f + 0.5f) - 0.03f * std::sin(u * 9.0f);
  c = mix(c, hex(0x9aa2c4), smooth(far - 0.004f, far + 0.004f, v));
  const float near = 0.74f - 0.08f * std::sin(u * 2.6f + 2.2f);
  c = mix(c, mix(hex(0x8fb55e), hex(0x6f9a48), clamp01((v - near) * 3.0f)), smooth(near - 0.004f, near + 0.004f, v));
  return c;
}

}  // namespace

// Removes one leading scheme in lower case and then one trailing slash. The size tests keep a text
// made only of a scheme or a slash from becoming empty.
std::string addressLettering(const std::string& address) {
  std::string text = address;
  for (const char* scheme : {"https://", "http://"})
    if (text.compare(0, std::strlen(scheme), scheme) == 0 && text.size() > std::strlen(scheme)) {
      text.erase(0, std::strlen(scheme));
      break;
    }
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool renderAddressStrip(const std::string& address, int width, int height, Coverage* out, std::string* why) {
  if (address.empty()) {
    *why = "the web address is empty";
    return false;
  }
  const std::string text = addressLettering(address);
  // The strip is drawn one texel to a pixel whatever the screen, so the
  // lettering takes all the room it has: a condensed bold face, thickened a
  // little more, as wide as the strip allows and drawn taller than its
  // width (up to half again) until it fills the strip's height.
  Font font;
  if (!font.open("DejaVuSansCondensed-Bold.ttf", why)) return false;
  constexpr int SIDE = 2, TOP = 1;  // the outermost texels are only half sampled
  constexpr float EMBOLDEN = 0.6f;
  // Widths are tried from the largest down, and for each the heights from 1.5 times the width, at
  // most twice the strip height, down to the width itself; at 40 that can be 60 to 40. The first
  // fit is taken, so width wins over height.
  for (int across = 40; across >= 8; --across) {
    for (int tall = std::min(across * 3 / 2, height * 2); tall >= across; --tall) {
      Coverage line;
      int baseline = 0;
      if (!letter(font, text, tall, 0.0f, &line, &baseline, why, across, EMBOLDEN)) return false;
      const Coverage lit = trim(line);
      if (lit.width > width - 2 * SIDE) break;  // no shorter type of this width fits better
      if (lit.height > height - 2 * TOP) continue;
      out->width = width;
      out->height = height;
      out->a.assign(static_cast<size_t>(width) * height, 0.0f);
      // The fit tests above leave at least SIDE and TOP clear texels at the edges, so the copy
      // needs no bounds check.
      const int x0 = (width - lit.width) / 2, y0 = (height - lit.height) / 2;
      for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x)
          out->a[static_cast<size_t>(y0 + y) * width + x0 + x] = lit.a[static_cast<size_t>(y) * lit.width + x];
      return true;
    }
  }
  *why = "the web address \"" + address + "\" is too long to letter legibly in a " + std::to_string(width) +
         "-pixel strip";
  return false;
}

bool buildOverlay(const std::string& address, IndexedPicture* out, std::string* why) {
  constexpr int F = 4;
  Coverage art;
  // The logo is drawn four rows short and placed two rows down, which leaves two dark rows above
  // and below it.
  if (!logoArt(OVERLAY_SIZE, OVERLAY_LOGO_ROWS - 4, F, &art, why)) return false;
  art = shrink(art, F);
  Coverage strip;
  if (!renderAddressStrip(address, OVERLAY_SIZE, OVERLAY_STRIP_ROWS, &strip, why)) return false;

  out->width = out->height = OVERLAY_SIZE;
  out->index.assign(static_cast<size_t>(OVERLAY_SIZE) * OVERLAY_SIZE, 0);
  out->palette.clear();
  // An even grey ramp makes the index itself the brightness, so put can round coverage straight to
  // an index. With 16 levels, for example, index 5 would be grey 85. Index 0 is black, the
  // background assigned above.
  for (int k = 0; k < OVERLAY_GREY_LEVELS; ++k) {
    const uint8_t g = static_cast<uint8_t>(std::lround(k * 255.0 / (OVERLAY_GREY_LEVELS - 1)));
    out->palette.push_back({g, g, g});
  }
  auto put = [&](int x, int y, float a) {
    out->index[static_cast<size_t>(y) * OVERLAY_SIZE + x] =
        static_cast<uint8_t>(std::lround(clamp01(a) * (OVERLAY_GREY_LEVELS - 1)));
  };
  for (int y = 0; y < art.height; ++y)
    for (int x = 0; x < art.width; ++x) put(x, y + 2, art.a[static_cast<size_t>(y) * art.width + x]);
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x)
      put(x, OVERLAY_STRIP_TOP + y, strip.a[static_cast<size_t>(y) * strip.width + x]);
  return true;
}

bool buildDialogLogo(IndexedPicture* out, std::string* why) {
  constexpr int F = 4;
  const int W = LOGO_WIDTH * F, H = LOGO_HEIGHT * F;
  Font font;
  if (!font.open("DejaVuSans-Bold.ttf", why)) return false;
  Coverage word;
  int baseline = 0;
  if (!letter(font, "Orvae", 26 * F, -0.5f * F, &word, &baseline, why)) return false;
  word = trim(word);
  const Coverage shadow = dilate(word, F);
  const int wx = W - word.width - 7 * F, wy = 9 * F;
  LinearImage big;
  big.width = W;
  big.height = H;
  big.px.resize(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float u = (x + 0.5f) / W, v = (y + 0.5f) / H;
      ColourF c = emblemScene(u, v * 0.9f + 0.05f);
      // The figure on the near hill.
      const float s = 0.36f * H;
      // Dividing by s puts the sample into figure units and multiplying turns the distance back
      // into samples, so the clamp below blends the edge over one sample.
      const float fd = figureDistance((x - 0.28f * W) / s, (y - 0.72f * H) / s) * s;
      c = mix(c, hex(0x1d2333), clamp01(0.5f - fd));
      const int X = x - wx, Y = y - wy;
      if (X >= 0 && Y >= 0 && X < word.width && Y < word.height) {
        const size_t i = static_cast<size_t>(Y) * word.width + X;
        c = mix(c, hex(0x2a3350), shadow.a[i] * 0.35f);
        c = mix(c, hex(0xffffff), word.a[i]);
      }
      // A fine frame.
      const int edge = std::min(std::min(x, W - 1 - x), std::min(y, H - 1 - y));
      // F samples make one final pixel, so the frame is one pixel wide; it comes last and runs
      // over whatever is beneath.
      if (edge < F) c = mix(c, hex(0x3a4a6a), 0.8f);
      big.px[static_cast<size_t>(y) * W + x] = c;
    }
  LinearImage small;
  small.width = LOGO_WIDTH;
  small.height = LOGO_HEIGHT;
  small.px.assign(static_cast<size_t>(LOGO_WIDTH) * LOGO_HEIGHT, ColourF{});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ColourF& d = small.px[static_cast<size_t>(y / F) * LOGO_WIDTH + x / F];
      d = d + big.px[static_cast<size_t>(y) * W + x] * (1.0f / (F * F));
    }
  QuantizeOptions q;
  q.colours = 256;
  q.ditherSpan = 0.02f;
  *out = quantize(small, q);
  return true;
}

IconCoverage renderIconCoverage(int size) {
  // The design is drawn in the units of the 32-pixel icon; k output pixels
  // make one of them. Edges ramp over one sample, so every size is sharp.
  const float k = size / static_cast<float>(ICON_SIZE);
  IconCoverage out;
  out.size = size;
  // Small icons get more samples: 32 pixels take 8 a side, 64 take 4, and 256 would take 1 but are
  // held at 2.
  out.samples = std::max(2, static_cast<int>(std::lround(8.0f / k)));
  const int F = out.samples;
  const int S = size * F;
  out.acc.assign(static_cast<size_t>(size) * size * 4, 0.0f);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const float px = (x + 0.5f) / F / k, py = (y + 0.5f) / F / k;  // 32-pixel icon units
      const float dx = px - 16.0f, dy = py - 16.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      // F * k is the number of samples in one design unit, so the disc's edge at radius 15.5 ramps
      // over one sample.
      const float inside = clamp01((15.5f - r) * F * k);
      if (inside <= 0) continue;
      ColourF c = emblemScene(px / 32.0f, py / 32.0f * 0.95f);
      const float s = 12.5f;
      const float fd = figureDistance((px - 13.0f) / s, (py - 21.5f) / s) * s;
      // Multiplying by k makes this ramp two thirds of an output pixel wide at any size; the 0.55
      // pushes the outline outwards by that many design units.
      c = mix(c, hex(0x1d2333), clamp01((0.55f - fd) * 1.5f * k));
      c = mix(c, hex(0x34476e), clamp01((r - 14.2f) * 1.2f));  // rim
      float* a = &out.acc[(static_cast<size_t>(y / F) * size + x / F) * 4];
      a[0] += c.r * inside;
      a[1] += c.g * inside;
      a[2] += c.b * inside;
      a[3] += inside;
    }
  return out;
}

namespace {

// Dividing the colour by the weight rather than the sample count keeps edge pixels from darkening;
// alpha carries the partial cover instead. With 8 samples a side, a weight of 32 gives alpha 0.5.
// Pixels with no weight take the default colour.
void iconPixel(const IconCoverage& icon, size_t i, ColourF* colour, float* alpha) {
  const float* a = &icon.acc[i * 4];
  *alpha = a[3] / (icon.samples * icon.samples);
  *colour = a[3] > 0 ? ColourF{a[0] / a[3], a[1] / a[3], a[2] / a[3]} : ColourF{};
}

}  // namespace

// Colour bytes are converted from linear light, while alpha is coverage and is scaled directly.
// Alpha is straight, as PNG expects.
std::vector<uint8_t> iconRgba(const IconCoverage& icon) {
  std::vector<uint8_t> rgba(static_cast<size_t>(icon.size) * icon.size * 4);
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    ColourF c;
    float alpha;
    iconPixel(icon, i, &c, &alpha);
    rgba[i * 4 + 0] = linearToByte(c.r);
    rgba[i * 4 + 1] = linearToByte(c.g);
    rgba[i * 4 + 2] = linearToByte(c.b);
    rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
  }
  return rgba;
}

bool buildWindowsIcon(std::vector<uint8_t>* ico, std::string* why) {
  std::vector<IconImage> images;
  for (int size : WINDOWS_ICON_SIZES) images.push_back({size, iconRgba(renderIconCoverage(size))});
  return encodeIcon(images, ico, why);
}

IndexedPicture setupCheckBoxes() {
  enum : uint8_t { SEE_THROUGH, BORDER, FILL, MARK, GREY_BORDER, GREY_FILL, GREY_MARK };
  IndexedPicture p;
  p.width = SETUP_CHECK_SIZE * SETUP_CHECK_STATES;
  p.height = SETUP_CHECK_SIZE;
  p.palette = {{255, 0, 255},      {0x4a, 0x55, 0x6e}, {255, 255, 255},   {0x34, 0x47, 0x6e},
               {0xa0, 0xa4, 0xac}, {0xee, 0xee, 0xee}, {0x9a, 0x9e, 0xa8}};
  p.index.assign(static_cast<size_t>(p.width) * p.height, SEE_THROUGH);
  // The mark: a short stroke down to (6, 10) and a long one up to (11, 4),
  // two pixels thick.
  const int mark[][2] = {{4, 7}, {5, 8}, {6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}, {11, 4}};
  for (int state = 1; state < SETUP_CHECK_STATES; ++state) {
    const bool grey = state >= 3, checked = state == 2 || state == 5;
    const int x0 = state * SETUP_CHECK_SIZE;
    for (int y = 1; y <= 13; ++y)
      for (int x = 1; x <= 13; ++x) {
        const bool edge = x == 1 || x == 13 || y == 1 || y == 13;
        p.index[static_cast<size_t>(y) * p.width + x0 + x] =
            edge ? (grey ? GREY_BORDER : BORDER) : (grey ? GREY_FILL : FILL);
      }
    if (!checked) continue;
    for (const auto& m : mark)
      for (int dy = 0; dy < 2; ++dy)
        p.index[static_cast<size_t>(m[1] + dy) * p.width + x0 + m[0]] = grey ? GREY_MARK : MARK;
  }
  return p;
}

// Returns 0 for outline, 1 for fill and 2 for transparent, the values encodeCursor tests.
std::vector<uint8_t> handCursorPixels() {
  // B outline, W fill, anything else transparent; the hot spot is the
  // fingertip at (14, 5).
  static const char* rows[ICON_SIZE] = {"",
                                        "",
                                        "",
                                        "",
                                        ".............BBBB",
                                        "............BWWWWB",
                                        "............BWWWWB",
                                        "............BWWWWB",
                                        "............BWWWWB",
                                        "............BWWWWB",
                                        "............BWWWWBBB",
                                        "............BWWWWBWWBBB",
                                        "............BWWWWBWWBWWBB",
                                        "............BWWWWBWWBWWBWB",
                                        "........BBB.BWWWWBWWBWWBWWB",
                                        ".......BWWWBBWWWWBWWBWWBWWB",
                                        ".......BWWWWBWWWWWWWWWWWWWB",
                                        "........BWWWWWWWWWWWWWWWWWB",
                                        ".........BWWWWWWWWWWWWWWWWB",
                                        "..........BWWWWWWWWWWWWWWWB",
                                        "..........BWWWWWWWWWWWWWWB",
                                        "...........BWWWWWWWWWWWWWB",
                                        "...........BWWWWWWWWWWWWB",
                                        "............BWWWWWWWWWWWB",
                                        "............BWWWWWWWWWWWB",
                                        "............BBBBBBBBBBBBB",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        ""};
  std::vector<uint8_t> px(static_cast<size_t>(ICON_SIZE) * ICON_SIZE, 2);
  // Rows may be shorter than ICON_SIZE: the inner loop stops at the string's end, and the rest
  // keeps the 2 it was filled with.
  for (int y = 0; y < ICON_SIZE; ++y)
    for (int x = 0; x < ICON_SIZE && rows[y][x]; ++x)
      px[static_cast<size_t>(y) * ICON_SIZE + x] = rows[y][x] == 'B' ? 0 : rows[y][x] == 'W' ? 1 : 2;
  return px;
}

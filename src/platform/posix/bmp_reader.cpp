/*
 * Decodes a BMP held in memory into top-down RGB bytes and resamples such pictures to another
 * size. readBmp checks the headers and palette before it sizes the pixel buffer, then either
 * copies uncompressed rows itself or hands the stream to decodeRle8. Failures on that path go
 * through reject, which empties the output. scaleBitmap is independent of the decoder: axisTaps
 * works out per-axis source ranges and weights, then a horizontal and a vertical pass apply them.
 */
#include "platform/posix/bmp_reader.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr size_t FILE_HEADER_SIZE = 14;

// Assembling the value byte by byte gives little-endian reads on any host and needs no alignment
// of p.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t i32(const unsigned char* p) { return static_cast<int32_t>(u32(p)); }

// Returns false in every case, so a caller can report, clear the output and fail in one return
// statement. The message is cut to fit 200 bytes, and a null why only skips the text.
bool reject(std::string* why, RgbBitmap* out, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool reject(std::string* why, RgbBitmap* out, const char* format, ...) {
  if (why) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *why = text;
  }
  *out = RgbBitmap{};
  return false;
}

// All 256 entries, so that any index byte has one: those past the stored
// palette stay black rather than reading beyond it.
struct Palette {
  Rgb8 colour[256] = {};
  // Entries loaded from the file. Pixel lookups don't consult it, because the array covers every
  // byte value.
  uint32_t count = 0;
};

inline void putColour(unsigned char* px, const Rgb8& c) {
  px[0] = c.r;
  px[1] = c.g;
  px[2] = c.b;
}

inline void putIndex(unsigned char* px, const Palette& pal, unsigned char index) {
  const Rgb8& c = pal.colour[index];
  px[0] = c.r;
  px[1] = c.g;
  px[2] = c.b;
}

// RLE8 rows count from the bottom (RLE pictures are always stored bottom-up).
bool decodeRle8(const unsigned char* src, size_t n, const Palette& pal, RgbBitmap* out, std::string* why) {
  // The caller must already have set width and height and sized rgb to three bytes per pixel;
  // nothing here allocates.
  const int w = out->width, h = out->height;
  unsigned char* rgb = out->rgb.data();
  // Pixels the stream skips (end of line, delta) take palette entry 0; the
  // caller's buffer is already black.
  const Rgb8 background = pal.colour[0];
  if (!(background == Rgb8{}))
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) putColour(rgb + i * 3, background);
  // Turns a bottom-up row into the top-down buffer: with h = 3, y = 0 addresses buffer row 2. Call
  // it only once y < h is known, since a larger y would make the row negative.
  auto pixel = [&](int x, int y) { return rgb + (static_cast<size_t>(h - 1 - y) * w + x) * 3; };
  int x = 0, y = 0;
  size_t i = 0;
  while (true) {
    // Each step starts with a two-byte pair, so a stream that just stops is an error even if all
    // the pixels were drawn.
    if (i + 2 > n) return reject(why, out, "RLE8 data ends without an end-of-bitmap marker");
    const unsigned count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h) return reject(why, out, "RLE8 run past the last row");
      // A run may end exactly at w but doesn't wrap; the stream must move to the next row itself.
      if (x + static_cast<int>(count) > w) return reject(why, out, "RLE8 run overflows row %d", y);
      unsigned char* p = pixel(x, y);
      const Rgb8 c = pal.colour[value];
      for (unsigned k = 0; k < count; ++k, p += 3) putColour(p, c);
      x += static_cast<int>(count);
      continue;
    }
    // y isn't checked here, so an end of line after the top row may leave y == h. The drawing
    // branches test y before they touch a pixel.
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) break;  // end of bitmap
    if (value == 2) {       // delta
      if (i + 2 > n) return reject(why, out, "RLE8 delta escape truncated");
      // Both offsets are unsigned bytes, so a delta moves only right and up, and x and y never go
      // negative.
      const int dx = src[i], dy = src[i + 1];
      i += 2;
      x += dx;
      y += dy;
      // Landing just past the last pixel of a row or on the row above the
      // picture is harmless as long as nothing more is drawn there.
      if (x > w || y > h || (y == h && x > 0)) return reject(why, out, "RLE8 delta leaves the picture");
      continue;
    }
    // Absolute mode: value literal indices, padded to a 16-bit boundary.
    const size_t padded = (value + 1u) & ~1u;
    // The padding byte must be present too: value 3 needs 4 bytes. Values 0 to 2 were taken as
    // escapes above, so a literal run has at least 3 indices.
    if (i + padded > n) return reject(why, out, "RLE8 absolute run truncated");
    if (y >= h) return reject(why, out, "RLE8 run past the last row");
    if (x + static_cast<int>(value) > w) return reject(why, out, "RLE8 run overflows row %d", y);
    unsigned char* p = pixel(x, y);
    for (unsigned k = 0; k < value; ++k, p += 3) putIndex(p, pal, src[i + k]);
    x += static_cast<int>(value);
    i += padded;
  }
  return true;
}

}  // namespace

bool readBmp(const unsigned char* data, size_t size, RgbBitmap* out, std::string* why) {
  *out = RgbBitmap{};
  // The extra 4 bytes cover the info header's size field, which is read before the full header
  // length is known.
  if (!data || size < FILE_HEADER_SIZE + 4) return reject(why, out, "file header truncated");
  if (data[0] != 'B' || data[1] != 'M') return reject(why, out, "not a BMP file (no BM signature)");
  const uint32_t fileSize = u32(data + 2);
  // Zero is accepted as unset, and a field smaller than size is fine, so trailing bytes are
  // allowed.
  if (fileSize != 0 && fileSize > size)
    return reject(why, out, "file size field %u exceeds the %zu bytes given", static_cast<unsigned>(fileSize), size);
  const uint32_t pixelOffset = u32(data + 10);
  const uint32_t headerSize = u32(data + 14);
  // The minimum of 40 guarantees that the fixed-offset reads below, the furthest ending at ih +
  // 36, stay inside the header.
  if (headerSize < 40 || headerSize > 124)
    return reject(why, out, "unsupported info header size %u", static_cast<unsigned>(headerSize));
  if (size < FILE_HEADER_SIZE + headerSize) return reject(why, out, "info header truncated");
  const unsigned char* ih = data + FILE_HEADER_SIZE;
  const int32_t width = i32(ih + 4);
  const int32_t rawHeight = i32(ih + 8);
  const uint16_t planes = u16(ih + 12);
  const uint16_t bits = u16(ih + 14);
  const uint32_t compression = u32(ih + 16);
  const uint32_t imageSize = u32(ih + 20);
  const uint32_t colorsUsed = u32(ih + 32);

  if (planes != 1) return reject(why, out, "plane count %u is not 1", static_cast<unsigned>(planes));
  // INT32_MIN has no positive counterpart, so negating it for a top-down picture would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
    return reject(why, out, "bad dimensions %d x %d", static_cast<int>(width), static_cast<int>(rawHeight));
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // The product is taken in 64 bits. 8192 x 8192 is exactly the pixel limit and passes, while
  // 16384 x 16384 passes the side test but fails this one.
  if (width > BMP_MAX_SIDE || height > BMP_MAX_SIDE || static_cast<long long>(width) * height > BMP_MAX_PIXELS)
    return reject(why, out, "dimensions %d x %d too large", static_cast<int>(width), static_cast<int>(height));

  const bool rle = compression == BI_RLE8;
  if (compression != BI_RGB && !rle)
    return reject(why, out, "unsupported compression %u", static_cast<unsigned>(compression));
  if (bits != 8 && bits != 24) return reject(why, out, "unsupported bit depth %u", static_cast<unsigned>(bits));
  if (rle && bits != 8) return reject(why, out, "RLE8 needs 8 bits per pixel, not %u", static_cast<unsigned>(bits));
  if (rle && topDown) return reject(why, out, "RLE8 picture stored top-down");

  Palette pal;
  const size_t paletteStart = FILE_HEADER_SIZE + headerSize;
  size_t paletteEnd = paletteStart;
  if (bits == 8) {
    if (colorsUsed > 256) return reject(why, out, "palette of %u colours", static_cast<unsigned>(colorsUsed));
    // A count of zero stands for the full 256 entries, which then must all be present in the data.
    pal.count = colorsUsed == 0 ? 256 : colorsUsed;
    paletteEnd = paletteStart + static_cast<size_t>(pal.count) * 4;
    if (paletteEnd > size) return reject(why, out, "palette runs past the end of the data");
    for (uint32_t c = 0; c < pal.count; ++c) {
      const unsigned char* e = data + paletteStart + c * 4;
      // Stored entries are blue, green, red and a fourth byte that is ignored, hence the reversed
      // order.
      pal.colour[c] = {e[2], e[1], e[0]};
    }
  }
  // A gap between the headers and the pixels is allowed, an overlap is not. For 24-bit pictures
  // paletteEnd is simply the end of the info header.
  if (pixelOffset < paletteEnd)
    return reject(why, out, "pixel data offset %u inside the headers", static_cast<unsigned>(pixelOffset));
  if (pixelOffset >= size)
    return reject(why, out, "pixel data offset %u past the end", static_cast<unsigned>(pixelOffset));

  out->width = width;
  out->height = height;
  const size_t pixelCount = static_cast<size_t>(width) * height;
  const unsigned char* src = data + pixelOffset;
  size_t available = size - pixelOffset;
  if (rle) {
    // The compressed size is needed to bound the stream.
    if (imageSize > available) return reject(why, out, "image size field runs past the end of the data");
    // A nonzero field narrows the stream so that bytes after it aren't decoded; zero leaves
    // everything up to the end of the data.
    if (imageSize != 0) available = imageSize;
  }

  if (rle) {
    out->rgb.assign(pixelCount * 3, 0);
    std::string reason;
    if (!decodeRle8(src, available, pal, out, &reason)) return reject(why, out, "%s", reason.c_str());
    return true;
  }

  // Rows are padded to a multiple of 4 bytes: a width of 5 takes 16 bytes at 24 bits and 8 bytes
  // at 8 bits.
  const size_t stride = (static_cast<size_t>(width) * (bits / 8) + 3) & ~static_cast<size_t>(3);
  // Checked before the buffer is allocated, and it requires the last row's padding as well.
  if (stride * height > available) return reject(why, out, "pixel data truncated");
  out->rgb.assign(pixelCount * 3, 0);
  for (int32_t row = 0; row < height; ++row) {
    // The output is top-down, so a bottom-up file is read from its last stored row: with height 3,
    // row 0 comes from stored row 2.
    const unsigned char* s = src + stride * (topDown ? row : height - 1 - row);
    unsigned char* d = out->rgb.data() + static_cast<size_t>(row) * width * 3;
    if (bits == 8) {
      for (int32_t x = 0; x < width; ++x) putIndex(d + x * 3, pal, s[x]);
    } else {
      for (int32_t x = 0; x < width; ++x) {
        d[x * 3 + 0] = s[x * 3 + 2];
        d[x * 3 + 1] = s[x * 3 + 1];
        d[x * 3 + 2] = s[x * 3 + 0];
      }
    }
  }
  return true;
}

namespace {

// One destination sample's contributions along an axis.
struct Tap {
  int first;
  int count;
  // An index rather than a pointer, because the list may reallocate while axisTaps is still
  // appending to it.
  size_t weights;  // index into the weight list
};

// Weights mapping src samples onto dst samples along one axis: box (area)
// coverage when shrinking, bilinear with centres aligned when growing.
void axisTaps(int src, int dst, std::vector<Tap>* taps, std::vector<float>* weights) {
  taps->clear();
  weights->clear();
  const double scale = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    Tap t{};
    t.weights = weights->size();
    if (dst < src) {
      // Destination sample d covers [a, b) in source units. Going from 5 to 2 samples, scale is
      // 2.5 and d = 0 covers [0, 2.5), giving weights 0.4, 0.4 and 0.2.
      const double a = d * scale, b = (d + 1) * scale;
      int first = static_cast<int>(a);
      int last = static_cast<int>(b);
      // When b is a whole number, last is one sample too far. Inside the source it just gets
      // weight 0; at the far edge it must be pulled back.
      if (last >= src) last = src - 1;
      if (first > last) first = last;
      t.first = first;
      for (int s = first; s <= last; ++s) {
        double lo = s > a ? s : a, hi = s + 1 < b ? s + 1 : b;
        weights->push_back(static_cast<float>((hi > lo ? hi - lo : 0) / scale));
      }
      t.count = last - first + 1;
    } else {
      // Growing 2 samples to 4 gives positions -0.25, 0.25, 0.75 and 1.25; the clamps below turn
      // the outer two into 0 and 1, repeating the edge samples.
      double p = (d + 0.5) * scale - 0.5;
      if (p < 0) p = 0;
      if (p > src - 1) p = src - 1;
      int s0 = static_cast<int>(p);
      // Keeps s0 + 1 a valid sample. At the far edge s0 steps back by one and f becomes 1, so the
      // full weight falls on the last sample.
      if (s0 > src - 2) s0 = src > 1 ? src - 2 : 0;
      const double f = p - s0;
      t.first = s0;
      if (src == 1) {
        weights->push_back(1.0f);
        t.count = 1;
      } else {
        weights->push_back(static_cast<float>(1 - f));
        weights->push_back(static_cast<float>(f));
        t.count = 2;
      }
    }
    taps->push_back(t);
  }
}

inline unsigned char toByte(float v) {
  // Clamping comes before the cast because converting an out-of-range float to a byte is
  // undefined; values in between are rounded to nearest.
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<unsigned char>(v + 0.5f);
}

}  // namespace

bool scaleBitmap(const RgbBitmap& in, int width, int height, RgbBitmap* out) {
  // The size test keeps the passes below within in.rgb. A false return here leaves out untouched,
  // unlike a failed readBmp.
  if (in.width <= 0 || in.height <= 0 || in.width > BMP_MAX_SIDE || in.height > BMP_MAX_SIDE ||
      in.rgb.size() != static_cast<size_t>(in.width) * in.height * 3)
    return false;
  if (width <= 0 || height <= 0 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE ||
      static_cast<long long>(width) * height > BMP_MAX_PIXELS)
    return false;
  if (width == in.width && height == in.height) {
    if (out != &in) *out = in;
    return true;
  }
  std::vector<Tap> xt, yt;
  std::vector<float> xw, yw;
  // The tables depend only on the sizes, so one per axis serves every row and column. An axis that
  // keeps its size gets weights that copy its samples unchanged.
  axisTaps(in.width, width, &xt, &xw);
  axisTaps(in.height, height, &yt, &yw);

  // Horizontal pass into floats, then vertical pass into bytes.
  std::vector<float> mid(static_cast<size_t>(width) * in.height * 3);
  // This pass changes only the width, so mid still has in.height rows. Keeping floats avoids
  // rounding twice.
  for (int y = 0; y < in.height; ++y) {
    const unsigned char* s = in.rgb.data() + static_cast<size_t>(y) * in.width * 3;
    float* d = mid.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Tap& t = xt[x];
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < t.count; ++k) {
        const float w = xw[t.weights + k];
        const unsigned char* p = s + static_cast<size_t>(t.first + k) * 3;
        r += w * p[0];
        g += w * p[1];
        b += w * p[2];
      }
      d[x * 3 + 0] = r;
      d[x * 3 + 1] = g;
      d[x * 3 + 2] = b;
    }
  }
  // Built apart from out, so that in and out may be the same bitmap.
  RgbBitmap result;
  result.width = width;
  result.height = height;
  result.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const Tap& t = yt[y];
    unsigned char* d = result.rgb.data() + static_cast<size_t>(y) * width * 3;
    // Channels are interleaved, so x steps over single bytes and the same offset in each mid row
    // is the same column and channel.
    for (int x = 0; x < width * 3; ++x) {
      float v = 0;
      for (int k = 0; k < t.count; ++k) v += yw[t.weights + k] * mid[static_cast<size_t>(t.first + k) * width * 3 + x];
      d[x] = toByte(v);
    }
  }
  *out = std::move(result);
  return true;
}

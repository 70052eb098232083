// Seeds for bmp_reader_fuzz from the generated pictures: each shrunk to
// 15 x 11 (an odd width, so 24-bit rows carry padding) and written in every
// layout the reader knows: 24 bits and 8 bits with a palette, bottom-up and
// top-down, and RLE8 with runs, literal runs, a delta and the end markers.
// A few hundred bytes each, where the pictures are tens of kilobytes.
// Usage: bmp_seeds OUTDIR PICTURE.bmp...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/bmp_reader.h"

namespace {

constexpr int SEED_WIDTH = 15, SEED_HEIGHT = 11;

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// File header and 40-byte info header; sizes are filled in at the end.
Bytes headers(int width, int height, int bits, uint32_t compression, uint32_t colours) {
  Bytes b = {'B', 'M'};
  put32(b, 0);  // file size
  put32(b, 0);
  put32(b, 0);  // pixel offset
  put32(b, 40);
  put32(b, static_cast<uint32_t>(width));
  put32(b, static_cast<uint32_t>(height));
  put16(b, 1);
  put16(b, static_cast<uint32_t>(bits));
  put32(b, compression);
  put32(b, 0);  // image size
  put32(b, 2835);
  put32(b, 2835);
  put32(b, colours);
  put32(b, 0);
  return b;
}

void finish(Bytes& b, size_t pixelOffset) {
  auto set32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  set32(2, static_cast<uint32_t>(b.size()));
  set32(10, static_cast<uint32_t>(pixelOffset));
  set32(34, static_cast<uint32_t>(b.size() - pixelOffset));
}

// The picture's colours as a palette and one index per pixel, top row first.
struct Indexed {
  std::vector<Rgb8> palette;
  std::vector<uint8_t> index;
};

bool toIndexed(const RgbBitmap& p, Indexed* out) {
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb8 c = p.at(x, y);
      size_t i = 0;
      while (i < out->palette.size() && !(out->palette[i] == c)) ++i;
      if (i == out->palette.size()) {
        if (i == 256) return false;
        out->palette.push_back(c);
      }
      out->index.push_back(static_cast<uint8_t>(i));
    }
  }
  return true;
}

Bytes rgb24(const RgbBitmap& p, bool topDown) {
  Bytes b = headers(p.width, topDown ? -p.height : p.height, 24, 0, 0);
  const size_t at = b.size();
  for (int r = 0; r < p.height; ++r) {
    const int y = topDown ? r : p.height - 1 - r;
    for (int x = 0; x < p.width; ++x) {
      const Rgb8 c = p.at(x, y);
      b.insert(b.end(), {c.b, c.g, c.r});
    }
    while ((b.size() - at) % 4) b.push_back(0);
  }
  finish(b, at);
  return b;
}

void putPalette(Bytes& b, const Indexed& q, size_t entries) {
  for (size_t i = 0; i < entries; ++i) {
    const Rgb8 c = i < q.palette.size() ? q.palette[i] : Rgb8{};
    b.insert(b.end(), {c.b, c.g, c.r, 0});
  }
}

// fullPalette: 256 entries with a colour count of 0, else just the colours.
Bytes indexed8(const Indexed& q, int width, int height, bool topDown, bool fullPalette) {
  const uint32_t colours = fullPalette ? 0 : static_cast<uint32_t>(q.palette.size());
  Bytes b = headers(width, topDown ? -height : height, 8, 0, colours);
  putPalette(b, q, fullPalette ? 256 : q.palette.size());
  const size_t at = b.size();
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    for (int x = 0; x < width; ++x) b.push_back(q.index[static_cast<size_t>(y) * width + x]);
    while ((b.size() - at) % 4) b.push_back(0);
  }
  finish(b, at);
  return b;
}

// RLE8, bottom-up: repeats as encoded runs, other stretches of three or
// more as literal runs; with delta, the first two pixels of the bottom row
// are skipped by a delta escape (they then take palette entry 0).
Bytes rle8(const Indexed& q, int width, int height, bool delta) {
  Bytes b = headers(width, height, 8, 1, static_cast<uint32_t>(q.palette.size()));
  putPalette(b, q, q.palette.size());
  const size_t at = b.size();
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = &q.index[static_cast<size_t>(height - 1 - r) * width];
    int x = 0;
    if (delta && r == 0) {
      b.insert(b.end(), {0, 2, 2, 0});
      x = 2;
    }
    while (x < width) {
      int run = 1;
      while (x + run < width && row[x + run] == row[x] && run < 255) ++run;
      if (run >= 2) {
        b.insert(b.end(), {static_cast<uint8_t>(run), row[x]});
        x += run;
        continue;
      }
      // Up to where the next repeat starts.
      int literal = 1;
      while (x + literal < width && literal < 255 &&
             !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
        ++literal;
      if (literal < 3) {
        b.insert(b.end(), {1, row[x]});
        ++x;
        continue;
      }
      b.insert(b.end(), {0, static_cast<uint8_t>(literal)});
      b.insert(b.end(), row + x, row + x + literal);
      if (literal % 2) b.push_back(0);
      x += literal;
    }
    b.insert(b.end(), {0, 0});
  }
  b.insert(b.end(), {0, 1});
  finish(b, at);
  return b;
}

// Writes a seed once the reader gives the picture back from it (where a
// delta skipped pixels, palette entry 0).
bool write(const std::string& path, const Bytes& b, const RgbBitmap& picture, const Indexed* q = nullptr,
           bool delta = false) {
  RgbBitmap back;
  std::string why;
  if (!readBmp(b.data(), b.size(), &back, &why)) {
    std::fprintf(stderr, "bmp_seeds: %s is refused: %s\n", path.c_str(), why.c_str());
    return false;
  }
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool skipped = delta && y == picture.height - 1 && x < 2;
      if (!(back.at(x, y) == (skipped ? q->palette[0] : picture.at(x, y)))) {
        std::fprintf(stderr, "bmp_seeds: %s reads back wrong at %d, %d\n", path.c_str(), x, y);
        return false;
      }
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bmp_seeds OUTDIR PICTURE.bmp...\n");
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RgbBitmap picture, small;
    std::string why;
    if (!readBmp(file.data(), file.size(), &picture, &why) || !scaleBitmap(picture, SEED_WIDTH, SEED_HEIGHT, &small)) {
      std::fprintf(stderr, "bmp_seeds: %s: %s\n", argv[i], why.empty() ? "cannot be scaled" : why.c_str());
      return 1;
    }
    std::string base = argv[i];
    base = base.substr(base.find_last_of('/') + 1);
    base = folder + "/" + base.substr(0, base.find('.'));
    Indexed q;
    bool ok = write(base + "-rgb24-up.bmp", rgb24(small, false), small) &&
              write(base + "-rgb24-down.bmp", rgb24(small, true), small);
    if (toIndexed(small, &q)) {
      ok = ok && write(base + "-pal8-up.bmp", indexed8(q, SEED_WIDTH, SEED_HEIGHT, false, false), small) &&
           write(base + "-pal8-down.bmp", indexed8(q, SEED_WIDTH, SEED_HEIGHT, true, true), small) &&
           write(base + "-rle8.bmp", rle8(q, SEED_WIDTH, SEED_HEIGHT, false), small) &&
           write(base + "-rle8-delta.bmp", rle8(q, SEED_WIDTH, SEED_HEIGHT, true), small, &q, true);
    }
    if (!ok) return 1;
    written += q.palette.empty() ? 2 : 6;
  }
  std::printf("bmp_seeds: %d seeds in %s\n", written, folder.c_str());
  return 0;
}

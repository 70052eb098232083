// File formats the pictures are delivered in: BMP (8 bits, RLE8 or plain),
// ICO, CUR and PNG.
#include <png.h>

#include <cstdio>
#include <string>

#include "pictures/pictures.h"

namespace {

// Builds BMP, ICO, CUR and PGM files as byte vectors in memory, and writes PNG straight to disk
// through libpng. The put and set helpers lay integers down low byte first, and infoHeader and
// paletteEntries form the part that the BMP, icon and cursor encoders share. Those three store
// rows bottom up while the pictures passed in run top down, so they walk the rows backwards.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// Icons and cursors pass twice the picture height, because their header counts the colour rows and
// the mask rows together. A colours value of 0 stands for the full table, 16 entries at 4 bits.
void infoHeader(std::vector<uint8_t>& b, int width, int height, int bits, uint32_t compression, uint32_t imageSize,
                uint32_t colours) {
  put32(b, 40);
  put32(b, static_cast<uint32_t>(width));
  put32(b, static_cast<uint32_t>(height));
  put16(b, 1);
  put16(b, static_cast<uint32_t>(bits));
  put32(b, compression);
  put32(b, imageSize);
  put32(b, 2835);  // 72 dpi
  put32(b, 2835);
  put32(b, colours);
  put32(b, 0);
}

void paletteEntries(std::vector<uint8_t>& b, const std::vector<Rgb8>& palette, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Short palettes are padded with default entries up to count, because an icon header with
    // colour count 0 promises a full table.
    const Rgb8 c = i < palette.size() ? palette[i] : Rgb8{};
    b.push_back(c.b);
    b.push_back(c.g);
    b.push_back(c.r);
    b.push_back(0);
  }
}

// One row in RLE8: runs of two or more as encoded runs, the rest in absolute
// mode (three or more) or as runs of one.
void rleRow(std::vector<uint8_t>& out, const uint8_t* row, int width) {
  int i = 0;
  auto runAt = [&](int at) {
    int n = 1;
    while (at + n < width && n < 255 && row[at + n] == row[at]) ++n;
    return n;
  };
  while (i < width) {
    const int run = runAt(i);
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // Gathers pixels until a run of three or more begins, so a pair met on the way stays in the
    // literal: 5 7 7 9 becomes 00 04 05 07 07 09. The run at i is 1 here, so j moves at least one
    // step.
    int j = i;
    while (j < width && j - i < 255 && (runAt(j) < 3)) ++j;
    const int literal = j - i;
    // After a zero byte the counts 0, 1 and 2 are escapes for end of line, end of bitmap and
    // offset, so one or two pixels have to go out as runs of one.
    if (literal >= 3) {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(literal));
      out.insert(out.end(), row + i, row + j);
      if (literal & 1) out.push_back(0);
    } else {
      for (int k = i; k < j; ++k) {
        out.push_back(1);
        out.push_back(row[k]);
      }
    }
    i = j;
  }
}

}  // namespace

std::vector<uint8_t> encodeBmp8(const IndexedPicture& p, bool rle) {
  std::vector<uint8_t> pixels;
  // Plain rows are padded to four bytes: a width of 5 gives a stride of 8.
  const int stride = (p.width + 3) & ~3;
  for (int r = 0; r < p.height; ++r) {
    const uint8_t* row = p.index.data() + static_cast<size_t>(p.height - 1 - r) * p.width;
    if (rle) {
      rleRow(pixels, row, p.width);
      // End of line goes between rows; the last row is closed by the end-of-bitmap code below.
      if (r + 1 < p.height) {
        pixels.push_back(0);
        pixels.push_back(0);
      }
    } else {
      pixels.insert(pixels.end(), row, row + p.width);
      pixels.resize(pixels.size() + (stride - p.width), 0);
    }
  }
  if (rle) {
    pixels.push_back(0);
    pixels.push_back(1);
  }
  std::vector<uint8_t> b{'B', 'M'};
  put32(b, 0);  // file size, set below
  put32(b, 0);
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(p.palette.size()) * 4;
  put32(b, offset);
  infoHeader(b, p.width, p.height, 8, rle ? 1 : 0, static_cast<uint32_t>(pixels.size()),
             static_cast<uint32_t>(p.palette.size()));
  paletteEntries(b, p.palette, p.palette.size());
  b.insert(b.end(), pixels.begin(), pixels.end());
  set32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

bool encodeIcon(const std::vector<IconImage>& images, std::vector<uint8_t>* out, std::string* why) {
  std::vector<std::vector<uint8_t>> bodies;
  for (const IconImage& image : images) {
    const int n = image.size;
    if (n < 1 || n > 256 || image.rgba.size() != static_cast<size_t>(n) * n * 4) {
      *why = "icon image of size " + std::to_string(n) + " with " + std::to_string(image.rgba.size()) + " bytes";
      return false;
    }
    std::vector<uint8_t> b;
    if (n >= 256) {
      if (!encodePng(n, n, image.rgba, &b, why)) return false;
      bodies.push_back(std::move(b));
      continue;
    }
    const int andStride = ((n + 31) / 32) * 4;
    infoHeader(b, n, n * 2, 32, 0, static_cast<uint32_t>((n * 4 + andStride) * n), 0);
    set32(b, 24, 0);  // an icon's image has no resolution
    set32(b, 28, 0);
    for (int r = n - 1; r >= 0; --r)  // bottom-up, BGRA
      for (int x = 0; x < n; ++x) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(r) * n + x) * 4];
        b.insert(b.end(), {p[2], p[1], p[0], p[3]});
      }
    for (int r = n - 1; r >= 0; --r) {
      std::vector<uint8_t> row(static_cast<size_t>(andStride), 0);
      for (int x = 0; x < n; ++x)
        if (image.rgba[(static_cast<size_t>(r) * n + x) * 4 + 3] < 128)
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
      b.insert(b.end(), row.begin(), row.end());
    }
    bodies.push_back(std::move(b));
  }
  out->clear();
  put16(*out, 0);
  put16(*out, 1);
  put16(*out, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const uint8_t side = static_cast<uint8_t>(images[i].size & 0xff);  // 0 stands for 256
    out->insert(out->end(), {side, side, 0, 0});
    put16(*out, 1);
    put16(*out, 32);
    put32(*out, static_cast<uint32_t>(bodies[i].size()));
    put32(*out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& b : bodies) out->insert(out->end(), b.begin(), b.end());
  return true;
}

// Writes a binary PGM in which any nonzero ground becomes 255. ground must hold width times height
// entries to match the header.
std::vector<uint8_t> encodeGroundMask(const std::vector<uint8_t>& ground, int width, int height) {
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (uint8_t g : ground) out.push_back(g ? 255 : 0);
  return out;
}

// Pixel values are 0 black, 1 white and 2 transparent, as handCursorPixels returns them. The two
// one-bit layers encode them as AND 0 XOR 0, AND 0 XOR 1 and AND 1 XOR 0.
std::vector<uint8_t> encodeCursor(const std::vector<uint8_t>& pixels, int hotX, int hotY) {
  const int size = ICON_SIZE;
  std::vector<uint8_t> body;
  infoHeader(body, size, size * 2, 1, 0, static_cast<uint32_t>(size * 4 * 2), 0);
  paletteEntries(body, {{0, 0, 0}, {255, 255, 255}}, 2);
  for (int pass = 0; pass < 2; ++pass)  // the XOR picture, then the AND mask
    for (int r = size - 1; r >= 0; --r) {
      // Four bytes hold 32 one-bit pixels and need no padding, so this layout depends on ICON_SIZE
      // being 32.
      uint8_t row[4] = {};
      for (int x = 0; x < size; ++x) {
        const uint8_t v = pixels[static_cast<size_t>(r) * size + x];
        const bool bit = pass == 0 ? v == 1 : v == 2;
        if (bit) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
      body.insert(body.end(), row, row + 4);
    }
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 2);
  put16(out, 1);
  out.push_back(static_cast<uint8_t>(size));
  out.push_back(static_cast<uint8_t>(size));
  out.push_back(2);
  out.push_back(0);
  // In a cursor entry the hot spot takes the two fields that hold planes and bit count in an icon
  // entry.
  put16(out, static_cast<uint32_t>(hotX));
  put16(out, static_cast<uint32_t>(hotY));
  put32(out, static_cast<uint32_t>(body.size()));
  put32(out, 22);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out, std::string* why) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    *why = "PNG of " + std::to_string(width) + " x " + std::to_string(height) + " with " + std::to_string(rgba.size()) +
           " bytes";
    return false;
  }
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *why = "libpng failed";
    return false;
  }
  png_set_write_fn(
      png, out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!encodePng(width, height, rgba, &bytes, why)) {
    *why += " for " + path;
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *why = "cannot write " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool ok = std::fclose(f) == 0 && written;
  if (!ok) *why = "cannot finish " + path;
  return ok;
}

/*
 * Builds, combines and shrinks RGBA images and stores them as PNG or as animated GIF. The pixel
 * functions rely on rgba holding exactly width * height * 4 bytes. A GIF is written in order: open
 * sends the header, palette and loop block, addFrame maps each frame to that palette, and close
 * finishes the file. A non-null file_ marks a writer as open.
 */
#include "platform/headless/image_io.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Returns false in every case, so a caller can store the reason and fail in one statement; why may
// be null.
bool setWhy(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Palette: a 6x6x6 colour cube (216 entries) and a 40-step grey ramp.
constexpr int CUBE = 6;
constexpr int GREYS = 40;

// Maps 0..255 to palette entries 216..255, with 127 added to round to the nearest step. Level 128
// gives (4992 + 127) / 255 = 20, so entry 236, whose grey is 131.
int greyIndex(int level) { return 216 + (level * (GREYS - 1) + 127) / 255; }

const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

Image makeImage(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  Image image;
  image.width = width;
  image.height = height;
  // Widening before the multiplication keeps large sizes from overflowing int.
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = r;
    image.rgba[i + 1] = g;
    image.rgba[i + 2] = b;
    image.rgba[i + 3] = 255;
  }
  return image;
}

// Overwrites all four channels, alpha included, without blending. With x = -3 and a source 10
// wide, a wide enough dst gets source columns 3 to 9 at its columns 0 to 6.
void blit(Image& dst, const Image& src, int x, int y) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.width, x + src.width), y1 = std::min(dst.height, y + src.height);
  // A negative width would turn into a huge size_t in memcpy. Height needs no such test, as the
  // loop then runs zero times.
  if (x0 >= x1) return;
  for (int row = y0; row < y1; ++row) {
    std::memcpy(&dst.rgba[(static_cast<size_t>(row) * dst.width + x0) * 4],
                &src.rgba[(static_cast<size_t>(row - y) * src.width + (x0 - x)) * 4], static_cast<size_t>(x1 - x0) * 4);
  }
}

// Each output pixel is the rounded mean of a factor by factor block: 10, 10, 11, 11 sum to 42, and
// (42 + 2) / 4 gives 11. Columns and rows that fill no whole block are dropped, so width 101 at
// factor 2 becomes 50.
Image shrink(const Image& src, int factor) {
  if (factor <= 1) return src;
  Image out;
  out.width = src.width / factor;
  out.height = src.height / factor;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  const int n = factor * factor;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += src.rgba[((static_cast<size_t>(y) * factor + dy) * src.width + x * factor + dx) * 4 + c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<unsigned char>((sum + n / 2) / n);
      }
  return out;
}

bool writePng(const std::string& path, const Image& image, std::string* why) {
  // libpng gets a bare pointer without a length, so a short buffer would be read past its end.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    return setWhy(why, "image has no pixels or the wrong size");
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    return setWhy(why, "cannot write " + path + ": " + message);
  }
  return true;
}

bool readPng(const std::string& path, Image* image, std::string* why) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    return setWhy(why, "cannot read " + path + ": " + png.message);
  // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts other pixel
  // layouts to RGBA. If decoding fails later, image has already been resized, so callers must go
  // by the return value.
  png.format = PNG_FORMAT_RGBA;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    return setWhy(why, "cannot decode " + path + ": " + message);
  }
  return true;
}

// Drops the result of close, so a caller who needs to know about a failed write has to call close
// itself.
GifWriter::~GifWriter() { close(); }

bool GifWriter::open(const std::string& path, int width, int height, int delayCentiseconds, std::string* why) {
  close();
  // GIF stores width and height in 16 bits.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return setWhy(why, "GIF size out of range");
  // giflib's own open makes the file private (0600); a preview is as
  // readable as any other file the user writes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return setWhy(why, "cannot create " + path + ": " + std::strerror(errno));
  int error = 0;
  // On success gif owns the descriptor and EGifCloseFile closes it; on failure it is closed by
  // hand.
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (!gif) {
    ::close(fd);
    return setWhy(why, "cannot start " + path + ": " + GifErrorString(error));
  }
  GifColorType colours[256] = {};
  for (int r = 0; r < CUBE; ++r)
    for (int g = 0; g < CUBE; ++g)
      for (int b = 0; b < CUBE; ++b) {
        // addFrame computes the same index, so the two must change together. Levels 1, 2, 3 give
        // entry 51 with colour 51, 102, 153.
        GifColorType& c = colours[(r * CUBE + g) * CUBE + b];
        c.Red = static_cast<GifByteType>(r * 51);
        c.Green = static_cast<GifByteType>(g * 51);
        c.Blue = static_cast<GifByteType>(b * 51);
      }
  for (int i = 0; i < GREYS; ++i) {
    const auto v = static_cast<GifByteType>((i * 255 + (GREYS - 1) / 2) / (GREYS - 1));
    colours[216 + i] = {v, v, v};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // Has to precede the screen description, which writes the version; the extension blocks need
  // GIF89a.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_ERROR) {
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    return setWhy(why, "cannot write the GIF screen description");
  }
  // giflib keeps its own copy of the map.
  GifFreeMapObject(map);
  // Loop forever.
  unsigned char app[11];
  std::memcpy(app, "NETSCAPE2.0", 11);
  unsigned char loop[3] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, app);
  EGifPutExtensionBlock(gif, 3, loop);
  EGifPutExtensionTrailer(gif);
  // Set only once the header is out, so a failed open leaves the writer closed and addFrame
  // returns false.
  file_ = gif;
  width_ = width;
  height_ = height;
  delay_ = delayCentiseconds;
  line_.resize(static_cast<size_t>(width));
  return true;
}

bool GifWriter::addFrame(const Image& frame) {
  auto* gif = static_cast<GifFileType*>(file_);
  if (!gif || frame.width != width_ || frame.height != height_) return false;
  GraphicsControlBlock gcb = {};
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  gcb.DelayTime = delay_;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) return false;
  if (EGifPutImageDesc(gif, 0, 0, width_, height_, false, nullptr) == GIF_ERROR) return false;
  for (int y = 0; y < height_; ++y) {
    const unsigned char* p = &frame.rgba[static_cast<size_t>(y) * width_ * 4];
    for (int x = 0; x < width_; ++x, p += 4) {
      const int r = p[0], g = p[1], b = p[2];
      // Nearly neutral pixels take the grey ramp undithered: 100, 104, 102 average 102 and get
      // entry 232.
      if (std::max({r, g, b}) - std::min({r, g, b}) < 8) {
        line_[x] = static_cast<unsigned char>(greyIndex((r + g + b) / 3));
        continue;
      }
      // The offset runs from -25 to 22 and depends on position alone, so still areas keep their
      // pattern between frames. Exact cube levels stay put, while 128 becomes level 3 where the
      // matrix holds 8 or more and level 2 elsewhere.
      const int t = BAYER[y & 3][x & 3] * 51 / 16 - 25;
      auto level = [t](int v) { return std::clamp((v + t + 25) / 51, 0, CUBE - 1); };
      line_[x] = static_cast<unsigned char>((level(r) * CUBE + level(g)) * CUBE + level(b));
    }
    if (EGifPutLine(gif, line_.data(), width_) == GIF_ERROR) return false;
  }
  return true;
}

bool GifWriter::close() {
  auto* gif = static_cast<GifFileType*>(file_);
  if (!gif) return true;
  // Cleared first, so a second close or the destructor finds nothing left to do.
  file_ = nullptr;
  int error = 0;
  return EGifCloseFile(gif, &error) != GIF_ERROR;
}

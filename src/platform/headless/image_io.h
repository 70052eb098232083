#pragma once
// Images for previews and tests: top-down RGBA, written as PNG or animated GIF.
#include <string>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4, top row first
};

Image makeImage(int width, int height, unsigned char r, unsigned char g, unsigned char b);
// Copies src into dst with its top-left corner at (x, y), clipped to dst.
void blit(Image& dst, const Image& src, int x, int y);
// Box-filtered reduction by an integer factor (for supersampled renders).
Image shrink(const Image& src, int factor);

bool writePng(const std::string& path, const Image& image, std::string* why);
bool readPng(const std::string& path, Image* image, std::string* why);

// Animated GIF, looping forever, a fixed palette (colour cube plus a grey
// ramp, so silhouettes and greys stay exact) with ordered dithering.
class GifWriter {
 public:
  GifWriter() = default;
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  bool open(const std::string& path, int width, int height, int delayCentiseconds, std::string* why);
  // Frames of another size are refused.
  bool addFrame(const Image& frame);
  bool close();

 private:
  void* file_ = nullptr;
  int width_ = 0, height_ = 0, delay_ = 4;
  std::vector<unsigned char> line_;
};

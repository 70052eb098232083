#pragma once
// The pictures stage: four backgrounds, the overlay picture, the dialog
// logo, the icon and the cursor, drawn by code, quantised to palettes and
// written as BMP, ICO, CUR and PNG files and as embedded resources.
#include <cstdint>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "base/validation.h"

// Linear-light colour, 0..1 per channel.
struct ColourF {
  float r = 0, g = 0, b = 0;
};

struct LinearImage {
  int width = 0, height = 0;
  std::vector<ColourF> px;  // top row first
  ColourF& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
  const ColourF& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// A palette picture, top row first.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> index;
  std::vector<Rgb8> palette;
  Rgb8 colour(int x, int y) const { return palette[index[static_cast<size_t>(y) * width + x]]; }
};

// Sizes add up, 1 to 256 palette colours, every index inside the palette.
bool validatePicture(const IndexedPicture& picture, ValidationMessage* why);

// --- colour -----------------------------------------------------------------
float srgbToLinear(float v);
float linearToSrgb(float v);
uint8_t linearToByte(float v);
double relativeLuminance(Rgb8 c);

// --- quantisation -----------------------------------------------------------
struct QuantizeOptions {
  int colours = 256;
  bool reserveBlack = false;  // palette entry 0 is exactly black
  // Ordered dithering between the two nearest palette colours, only where
  // they are this close in Oklab (a smooth gradient); 0 turns it off.
  float ditherSpan = 0.035f;
};
IndexedPicture quantize(const LinearImage& image, const QuantizeOptions& options);

// --- files ------------------------------------------------------------------
// A whole BMP file: 8 bits per pixel, BI_RLE8 or BI_RGB, bottom-up, with
// exactly the palette's colours.
std::vector<uint8_t> encodeBmp8(const IndexedPicture& picture, bool rle);
// One square image of an icon file: RGBA, top row first.
struct IconImage {
  int size = 0;
  std::vector<uint8_t> rgba;
};
// An icon file of 32-bit images with alpha, in the given order: 256 pixels
// and more as PNG, smaller ones as DIBs whose AND mask marks the pixels
// under half covered (what systems without alpha show as transparent).
// False, with the reason, when an image's size or bytes do not fit.
bool encodeIcon(const std::vector<IconImage>& images, std::vector<uint8_t>* out, std::string* why);
// A 32 x 32 monochrome cursor: 0 black, 1 white, 2 transparent per pixel.
std::vector<uint8_t> encodeCursor(const std::vector<uint8_t>& pixels, int hotX, int hotY);
// RGBA, top row first.
bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out, std::string* why);
bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* why);

// --- the pictures -----------------------------------------------------------
constexpr int BACKGROUND_COUNT = 4;
constexpr int BACKGROUND_SIZE = 512;
constexpr int OVERLAY_SIZE = 256;
constexpr int OVERLAY_LOGO_ROWS = 122;  // rows 0..121
constexpr int OVERLAY_STRIP_TOP = 128;  // rows 128..157
constexpr int OVERLAY_STRIP_ROWS = 30;
constexpr int OVERLAY_GREY_LEVELS = 78;
constexpr int LOGO_WIDTH = 120, LOGO_HEIGHT = 80;
constexpr int ICON_SIZE = 32;
constexpr int CURSOR_HOT_X = 14, CURSOR_HOT_Y = 5;

// Band of rows the character walks across, as fractions of the height.
constexpr double CHARACTER_BAND_TOP = 0.30, CHARACTER_BAND_BOTTOM = 0.90;

const char* backgroundName(int which);
// The picture, and in *ground (when given) its walkable mask, one byte per
// pixel, top row first: 1 where the picture shows ground a person could
// stand on, decided from the shapes the picture is painted from.
LinearImage renderBackground(int which, std::vector<uint8_t>* ground = nullptr);
// The mask as a binary PGM file.
std::vector<uint8_t> encodeGroundMask(const std::vector<uint8_t>& ground, int width, int height);

// Grey coverage 0..1 per pixel.
struct Coverage {
  int width = 0, height = 0;
  std::vector<float> a;
};

// The address as the strip letters it: without the scheme and a trailing
// slash, which only take room (the dialogs show the whole address).
std::string addressLettering(const std::string& address);
// Lettering of a UTF-8 address, as large as fits into width x height,
// centred. False when it cannot be made legible there.
bool renderAddressStrip(const std::string& address, int width, int height, Coverage* out, std::string* why);
bool buildOverlay(const std::string& address, IndexedPicture* out, std::string* why);
bool buildDialogLogo(IndexedPicture* out, std::string* why);

// The Windows icon: the design at every size the shell, the taskbar and
// scaled displays ask for.
constexpr int WINDOWS_ICON_SIZES[] = {16, 20, 24, 32, 40, 48, 64, 256};
bool buildWindowsIcon(std::vector<uint8_t>* ico, std::string* why);
// The icon's design at size x size pixels: per pixel the coverage-weighted
// linear colour sums and the coverage, over samples x samples samples.
struct IconCoverage {
  int size = 0;
  int samples = 0;
  std::vector<float> acc;  // r, g, b, coverage per pixel
};
IconCoverage renderIconCoverage(int size);
// RGBA bytes, top row first.
std::vector<uint8_t> iconRgba(const IconCoverage& icon);
// The sizes the icons stage writes besides the 32-pixel icon.
constexpr int LARGE_ICON_SIZES[] = {48, 64, 128, 256};
// The setup program's component check boxes: six 16 x 16 states side by
// side (selection mask, unchecked, checked, greyed, unchecked read-only,
// checked read-only), magenta where the list shows through.
constexpr int SETUP_CHECK_SIZE = 16, SETUP_CHECK_STATES = 6;
IndexedPicture setupCheckBoxes();
// The pointing hand: 0 black, 1 white, 2 transparent, 32 x 32.
std::vector<uint8_t> handCursorPixels();

// --- measurements -----------------------------------------------------------
struct BandMeasure {
  double meanLuminance = 0;
  double nearBlackFraction = 0;  // pixels of relative luminance below 0.03
  double blackContrast = 0;      // (L + 0.05) / 0.05 for a black silhouette
  double whiteContrast = 0;      // 1.05 / (L + 0.05) for a white one
};
BandMeasure measureCharacterBand(const IndexedPicture& picture);
// Distinct palette entries the pixels use.
int paletteColoursUsed(const IndexedPicture& picture);

// Everything the stage writes, by file name relative to the output folder.
struct PictureFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
bool buildPictureFiles(const std::string& address, std::vector<PictureFile>* files, std::string* report,
                       std::string* why);

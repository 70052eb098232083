// The pictures stage: draws every picture, checks and measures it, and
// writes the files for the hosts and the embedded resource table.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "assetgen.h"
#include "common/emit.h"
#include "pictures/pictures.h"
#include "platform/posix/bmp_reader.h"

namespace {

// The decoded file must show exactly the picture's colours.
bool readsBack(const std::vector<uint8_t>& file, const IndexedPicture& p, const char* name, std::string* why) {
  RgbBitmap d;
  std::string reason;
  // The decoder's own reason is appended, so a failure shows both the picture and what the reader
  // objected to.
  if (!readBmp(file.data(), file.size(), &d, &reason)) {
    *why = std::string(name) + ": written BMP does not read back: " + reason;
    return false;
  }
  // The size comes first because the loop below walks the picture's dimensions on both images; a
  // smaller decoded bitmap would be read outside its pixels.
  if (d.width != p.width || d.height != p.height) {
    *why = std::string(name) + ": BMP reads back at the wrong size";
    return false;
  }
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Colours are compared rather than palette indices, so the file may order its palette
      // differently as long as each pixel shows the same colour.
      if (!(d.at(x, y) == p.colour(x, y))) {
        *why = std::string(name) + ": BMP reads back with different pixels at " + std::to_string(x) + "," +
               std::to_string(y);
        return false;
      }
    }
  return true;
}

// Runs validatePicture and puts the picture's name before its message. It has to come before any
// use of colour(), which looks up the index and the palette without a range check.
bool checked(const IndexedPicture& p, const char* name, std::string* why) {
  ValidationMessage m;
  if (validatePicture(p, &m)) return true;
  *why = std::string(name) + ": " + m.text;
  return false;
}

// Outside the logo rows and the strip rows the overlay must be black.
bool overlayBlackOutside(const IndexedPicture& p, std::string* why) {
  for (int y = 0; y < p.height; ++y) {
    // Rows 0..121 and 128..157 may be lit. In a 256-row overlay that leaves rows 122..127 and
    // 158..255 to be checked.
    const bool area = y < OVERLAY_LOGO_ROWS || (y >= OVERLAY_STRIP_TOP && y < OVERLAY_STRIP_TOP + OVERLAY_STRIP_ROWS);
    if (area) continue;
    for (int x = 0; x < p.width; ++x) {
      const Rgb8 c = p.colour(x, y);
      // The test is on the palette colour, not on index 0, so any entry that is exactly black
      // passes and a single step in one channel fails.
      if (c.r || c.g || c.b) {
        *why =
            "overlay: lit pixel at " + std::to_string(x) + "," + std::to_string(y) + " outside the logo and the strip";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool buildPictureFiles(const std::string& address, std::vector<PictureFile>* files, std::string* report,
                       std::string* why) {
  files->clear();
  char line[256];
  // The backgrounds are independent and each is deterministic, so they are
  // painted and quantised side by side.
  std::vector<IndexedPicture> painted(BACKGROUND_COUNT);
  std::vector<std::vector<uint8_t>> ground(BACKGROUND_COUNT);
  {
    std::vector<std::thread> workers;
    for (int i = 0; i < BACKGROUND_COUNT; ++i)
      workers.emplace_back(
          [i, &painted, &ground] { painted[i] = quantize(renderBackground(i, &ground[i]), QuantizeOptions{}); });
    for (std::thread& t : workers) t.join();
  }
  for (int i = 0; i < BACKGROUND_COUNT; ++i) {
    const std::string name = "bg" + std::to_string(120 + i) + ".bmp";
    const IndexedPicture& p = painted[i];
    if (!checked(p, name.c_str(), why)) return false;
    const BandMeasure m = measureCharacterBand(p);
    if (m.meanLuminance < 0.35) {
      std::snprintf(line, sizeof line, "%s: the character band's mean luminance %.3f is below 0.35", name.c_str(),
                    m.meanLuminance);
      *why = line;
      return false;
    }
    if (m.nearBlackFraction > 0.01) {
      std::snprintf(line, sizeof line, "%s: %.1f %% of the character band is near black", name.c_str(),
                    m.nearBlackFraction * 100);
      *why = line;
      return false;
    }
    std::vector<uint8_t> bmp = encodeBmp8(p, true);
    if (!readsBack(bmp, p, name.c_str(), why)) return false;
    std::snprintf(line, sizeof line,
                  "pictures: %s (%s) 512x512, %d colours, %zu bytes RLE8; band luminance %.3f, near-black %.2f %%, "
                  "contrast black %.1f:1, white %.2f:1\n",
                  name.c_str(), backgroundName(i), paletteColoursUsed(p), bmp.size(), m.meanLuminance,
                  m.nearBlackFraction * 100, m.blackContrast, m.whiteContrast);
    *report += line;
    files->push_back({"win/" + name, std::move(bmp)});
    // Where the character's soles may land, for the sole report and the tests.
    files->push_back({"ground/bg" + std::to_string(120 + i) + "_ground.pgm",
                      encodeGroundMask(ground[i], BACKGROUND_SIZE, BACKGROUND_SIZE)});
  }

  IndexedPicture overlay;
  if (!buildOverlay(address, &overlay, why)) return false;
  if (!checked(overlay, "overlay129.bmp", why) || !overlayBlackOutside(overlay, why)) return false;
  std::vector<uint8_t> overlayBmp = encodeBmp8(overlay, true);
  if (!readsBack(overlayBmp, overlay, "overlay129.bmp", why)) return false;
  std::snprintf(line, sizeof line,
                "pictures: overlay129.bmp 256x256, %zu palette colours (%d used), %zu bytes RLE8, address \"%s\"\n",
                overlay.palette.size(), paletteColoursUsed(overlay), overlayBmp.size(), address.c_str());
  *report += line;
  files->push_back({"win/overlay129.bmp", std::move(overlayBmp)});

  IndexedPicture logo;
  if (!buildDialogLogo(&logo, why) || !checked(logo, "logo110.bmp", why)) return false;
  std::vector<uint8_t> logoBmp = encodeBmp8(logo, false);
  if (!readsBack(logoBmp, logo, "logo110.bmp", why)) return false;
  std::snprintf(line, sizeof line, "pictures: logo110.bmp 120x80, %d colours, %zu bytes\n", paletteColoursUsed(logo),
                logoBmp.size());
  *report += line;
  files->push_back({"win/logo110.bmp", std::move(logoBmp)});

  std::vector<uint8_t> ico;
  if (!buildWindowsIcon(&ico, why)) {
    *why = "orvae.ico: " + *why;
    return false;
  }
  std::snprintf(line, sizeof line, "pictures: orvae.ico %zu images 16 to 256 pixels, 32 bits with alpha, %zu bytes\n",
                std::size(WINDOWS_ICON_SIZES), ico.size());
  *report += line;
  files->push_back({"win/orvae.ico", std::move(ico)});
  std::vector<uint8_t> cur = encodeCursor(handCursorPixels(), CURSOR_HOT_X, CURSOR_HOT_Y);
  std::snprintf(line, sizeof line, "pictures: hand.cur 32x32 monochrome, hot spot %d,%d, %zu bytes\n", CURSOR_HOT_X,
                CURSOR_HOT_Y, cur.size());
  *report += line;
  files->push_back({"win/hand.cur", std::move(cur)});
  const IndexedPicture checks = setupCheckBoxes();
  if (!checked(checks, "checks.bmp", why)) return false;
  std::vector<uint8_t> checksBmp = encodeBmp8(checks, false);
  if (!readsBack(checksBmp, checks, "checks.bmp", why)) return false;
  files->push_back({"win/checks.bmp", std::move(checksBmp)});
  // The icon's RGBA travels as a PNG written by the stage itself.
  files->push_back({"orvae.png", iconRgba(renderIconCoverage(ICON_SIZE))});
  return true;
}

// Builds all the pictures, then creates the folders, writes the files and finally the C++ source
// of the resource table. A picture that fails its checks ends the stage before the output folder
// is touched.
bool generatePictures(const std::string& outDir) {
  std::vector<PictureFile> files;
  std::string report, why;
  if (!buildPictureFiles(ORVAE_WEB_ADDRESS, &files, &report, &why)) {
    std::fprintf(stderr, "assetgen pictures: %s\n", why.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir + "/win", ec);
  // The second call is skipped after a failure because it would overwrite ec and lose the first
  // error.
  if (!ec) std::filesystem::create_directories(outDir + "/ground", ec);
  if (ec) {
    std::fprintf(stderr, "assetgen pictures: cannot create the folders in %s: %s\n", outDir.c_str(),
                 ec.message().c_str());
    return false;
  }
  // Only these six pictures are embedded; the others are just written as files. The names must
  // match those given by buildPictureFiles letter for letter, as they are the only link between
  // the two lists.
  static const struct {
    const char* file;
    int id;
  } embedded[] = {{"win/bg120.bmp", 120}, {"win/bg121.bmp", 121},      {"win/bg122.bmp", 122},
                  {"win/bg123.bmp", 123}, {"win/overlay129.bmp", 129}, {"win/logo110.bmp", 110}};
  std::string h =
      "#pragma once\n// Generated by assetgen pictures.\n#include \"data/embedded_resource.h\"\n\n"
      "extern const EmbeddedResource pictureResources[];\nextern const int pictureResourceCount;\n";
  std::string c = "// Generated by assetgen pictures.\n#include \"picture_data.h\"\n\n";
  std::string table = "const EmbeddedResource pictureResources[] = {\n";
  for (const PictureFile& f : files) {
    // This entry holds raw RGBA pixels instead of a finished file, so it goes through the PNG
    // writer and skips the plain write below.
    if (f.name == "orvae.png") {
      if (!writePngFile(outDir + "/orvae.png", ICON_SIZE, ICON_SIZE, f.bytes, &why)) {
        std::fprintf(stderr, "assetgen pictures: %s\n", why.c_str());
        return false;
      }
      continue;
    }
    if (!writeBinaryFile(outDir + "/" + f.name, f.bytes)) return false;
    for (const auto& e : embedded)
      if (f.name == e.file) {
        const std::string sym = "bitmap" + std::to_string(e.id);
        // Each embedded picture adds an array to c and a row to table. The rows are collected
        // separately so that the table can follow all the arrays it names.
        c += "static const unsigned char " + sym + "[] = " + byteArrayBody(f.bytes.data(), f.bytes.size()) + ";\n";
        table +=
            "    {\"Bitmap\", " + std::to_string(e.id) + ", " + sym + ", " + std::to_string(f.bytes.size()) + "},\n";
      }
  }
  // The count is taken from the list above, not from the rows written, so each listed name has to
  // occur among the built files for the two to agree.
  table += "};\nconst int pictureResourceCount = " + std::to_string(std::size(embedded)) + ";\n";
  c += "\n" + table;

  // A developer's look at the backgrounds at full size.
  if (const char* preview = std::getenv("ORVAE_PICTURE_PREVIEW")) {
    for (const PictureFile& f : files) {
      RgbBitmap d;
      std::string reason;
      // The length is tested first because size() - 4 would wrap around for a shorter name and
      // make compare throw. All BMP files pass here, the overlay and the logo included.
      if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".bmp") != 0) continue;
      if (!readBmp(f.bytes.data(), f.bytes.size(), &d, &reason)) continue;
      // The stem drops folder and extension: "win/bg120.bmp" becomes "bg120", so the previews lie
      // side by side in one folder.
      const std::string base = std::filesystem::path(f.name).stem().string();
      writePngFile(std::string(preview) + "/" + base + ".png", d.width, d.height, opaqueRgba(d), &reason);
    }
  }
  std::fputs(report.c_str(), stdout);
  // The source file is written only if the header was, and either failure fails the stage.
  return writeTextFile(outDir + "/picture_data.h", h) && writeTextFile(outDir + "/picture_data.cpp", c);
}

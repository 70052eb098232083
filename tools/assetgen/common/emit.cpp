/*
 * Formats floats and bytes as C++ source text and writes finished buffers to disk; both public
 * writers go through writeBytes.
 */
#include "common/emit.h"

#include <cmath>
#include <cstdio>
#include <fstream>

std::string floatLiteral(float f) {
  if (f == 0.0f) return std::signbit(f) ? "-0.0f" : "0.0f";
  // Nine significant digits are enough to identify any finite float. 1.0f prints as "1" and needs
  // the ".0", because "1f" is not a valid literal.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

// Values are decimal, and the comma after the last one is legal in an initialiser.
std::string byteArrayBody(const unsigned char* data, size_t size) {
  std::string out = "{";
  char buf[8];
  for (size_t i = 0; i < size; ++i) {
    if (i % 24 == 0) out += "\n  ";
    std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(data[i]));
    out += buf;
  }
  out += "\n}";
  return out;
}

static bool writeBytes(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  // A failed open leaves the stream in a failed state too, so this one test covers opening and
  // writing.
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool writeTextFile(const std::string& path, const std::string& text) {
  return writeBytes(path, text.data(), text.size());
}

bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  return writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

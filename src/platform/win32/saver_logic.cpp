#include "platform/win32/saver_logic.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr uint64_t LOW_32_BITS = 0xFFFFFFFFull;
// The smallest sign-extended 32-bit handle with its top bit set.
constexpr uint64_t SIGN_EXTENDED_LOW = 0xFFFFFFFF80000000ull;

// Digits up to a blank or the end; 0 when the text is anything else or the
// number does not fit in 64 bits.
uint64_t parseHandle(const char* p) {
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently and yield some
    // other handle.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  if (*p != '\0' && !isBlank(*p)) return 0;
  // A 32-bit number is sign-extended to 64 bits: 2147483648 becomes 0xFFFFFFFF80000000. Larger
  // numbers pass only if they already have that form, so 4294967296 gives 0.
  if (value <= LOW_32_BITS) {
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
  }
  return value >= SIGN_EXTENDED_LOW ? value : 0;
}

}  // namespace

SaverCommand parseSaverCommand(const char* commandLine) {
  SaverCommand command = {MODE_CONFIGURE_ALONE, 0};
  if (!commandLine) return command;
  const char* p = commandLine;
  while (isBlank(*p) || *p == '-' || *p == '/') ++p;
  char letter = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
  switch (letter) {
    case '\0':
      command.mode = MODE_CONFIGURE_ALONE;
      break;
    case 's':
      command.mode = MODE_SAVER;
      break;
    case 'c':
      command.mode = MODE_CONFIGURE;
      break;
    case 'a':
      command.mode = MODE_PASSWORD;
      break;
    case 'p':
    case 'l': {
      command.mode = MODE_PREVIEW;
      // The number may follow the letter directly, as in /p1234. Text such as /p:1234 leaves the
      // parent 0, which runPreview refuses.
      const char* q = p + 1;
      while (isBlank(*q)) ++q;
      command.parent = parseHandle(q);
      break;
    }
    default:
      command.mode = MODE_INVALID;
      break;
  }
  return command;
}

bool mouseMoveCloses(MouseTracker* tracker, int32_t x, int32_t y) {
  if (!tracker->recorded) {
    tracker->recorded = true;
    tracker->x = x;
    tracker->y = y;
    return false;
  }
  return pointerMovedTooFar(tracker->x, tracker->y, x, y);
}

namespace {

bool isEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

std::vector<ScreenRect> coverRects(const ScreenRect& primary, const std::vector<ScreenRect>& monitors) {
  std::vector<ScreenRect> covers;
  for (const ScreenRect& m : monitors) {
    // A monitor that only partly overlaps the primary one still gets a cover.
    if (isEmpty(m) || contains(primary, m)) continue;
    bool repeated = false;
    for (const ScreenRect& c : covers) repeated = repeated || c == m;
    if (!repeated) covers.push_back(m);
  }
  return covers;
}

size_t dibRowStride(int width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, so 16 bytes.
  return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

void packBgrRows(const unsigned char* bgr, int width, int height, size_t stride, unsigned char* rgb) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = bgr + static_cast<size_t>(y) * stride;
    unsigned char* out = rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      out[3 * x + 0] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x + 0];
    }
  }
}

bool storedValueFromQuery(long status, uint32_t size, const unsigned char bytes[4], int32_t* value, uint32_t* length) {
  if (status == QUERY_MORE_DATA) {
    // The query reports the size it would need; it is more than the buffer
    // whatever it says.
    *length = size > 4 ? size : 5;
    return true;
  }
  if (status != QUERY_SUCCESS) return false;
  *length = size;
  // Any other size leaves *value untouched yet still returns true, so the caller must check the
  // length first. The lowest byte comes first: 2C 01 00 00 reads as 300.
  if (size == 4) {
    *value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                  uint32_t(bytes[3]) << 24);
  }
  return true;
}

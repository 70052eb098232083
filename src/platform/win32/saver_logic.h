#pragma once
// The decisions of the Windows saver host that need no Windows header, so
// that they build and are tested on any machine: reading the command line,
// the mouse-movement rule, which monitors get a cover window, turning fetched
// bitmap rows into packed RGB, and what a registry query yields.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/pointer_rule.h"

enum SaverMode : int32_t {
  MODE_SAVER = 1,            // "s": full screen
  MODE_PREVIEW = 2,          // "p" or "l": a child of the given window
  MODE_CONFIGURE = 3,        // "c": the dialog, owned by the foreground window
  MODE_CONFIGURE_ALONE = 4,  // no argument: the dialog without an owner
  MODE_PASSWORD = 5,         // "a": password change, which only old systems had
  MODE_INVALID = 6,          // any other letter
};

struct SaverCommand {
  SaverMode mode;
  // MODE_PREVIEW: the parent window's handle as a 64-bit value; 0 when the
  // text after the letter is not a handle (no number, not only digits, or
  // too large).
  uint64_t parent;
};

// The exit code of every command line the host refuses.
constexpr int EXIT_REFUSED = -1;

// Skips blanks, '-' and '/', then acts on the first letter in either case.
// The handle after "p" or "l" follows after blanks, in decimal, and ends at
// a blank or at the end of the text. Handles carry 32 significant bits:
// 0..4294967295 is taken as a 32-bit handle and sign-extended, as 64-bit
// Windows does with handles from 32-bit programs; a 64-bit number is taken
// only when it is such a sign-extended value already.
SaverCommand parseSaverCommand(const char* commandLine);

// The recorded cursor position, in screen coordinates.
struct MouseTracker {
  bool recorded = false;
  int32_t x = 0;
  int32_t y = 0;
};

// A mouse-move message reported the cursor at (x, y). The first one only
// records the position: Windows sends one when the window appears, wherever
// the cursor rests. Later ones close the saver when they are more than
// POINTER_CLOSE_DISTANCE away from it (pointerMovedTooFar); the position stays the first one, so a
// slow drift closes the saver too once it adds up.
bool mouseMoveCloses(MouseTracker* tracker, int32_t x, int32_t y);

struct ScreenRect {
  int32_t left, top, right, bottom;
  bool operator==(const ScreenRect&) const = default;
};

// The rectangles to cover with black windows while the saver fills the
// primary monitor: every other monitor once, in the order given. Empty
// rectangles, monitors inside the primary one (mirrored displays) and
// repeats are left out.
std::vector<ScreenRect> coverRects(const ScreenRect& primary, const std::vector<ScreenRect>& monitors);

// Bytes per row of an uncompressed device-independent bitmap: rows are
// padded to a multiple of 4 bytes.
size_t dibRowStride(int width, int bitsPerPixel);

// Copies height rows of width blue-green-red pixels, stride bytes apart,
// into packed red-green-blue rows at rgb (width * height * 3 bytes).
void packBgrRows(const unsigned char* bgr, int width, int height, size_t stride, unsigned char* rgb);

// Results of a registry query that the store tells apart; their values are
// the system's error codes.
constexpr long QUERY_SUCCESS = 0;      // the data fitted the buffer
constexpr long QUERY_MORE_DATA = 234;  // the data is longer than the buffer

// What a query of one value into a 4-byte buffer means for the store: false
// when the value cannot be read at all (missing, or any failure other than
// QUERY_MORE_DATA). Otherwise *length is the data's byte length, whatever
// its type, and *value takes the bytes as a little-endian integer when there
// are exactly 4 of them. A longer value reports its true length (more than
// 4), a shorter one its own: neither counts, so the setting keeps its
// default. size is what the query wrote back as the data's size.
bool storedValueFromQuery(long status, uint32_t size, const unsigned char bytes[4], int32_t* value, uint32_t* length);

#include "platform/win32/saver_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The command line

struct CommandCase {
  const char* title;
  std::string text;
  SaverMode mode;
  uint64_t parent = 0;
};

constexpr uint64_t SIGN_EXTENDED_TOP_BIT = 0xFFFFFFFF80000000ull;

std::vector<CommandCase> commandCases() {
  return {
      {"empty: the dialog without owner", "", MODE_CONFIGURE_ALONE},
      {"blanks only", "  \t ", MODE_CONFIGURE_ALONE},
      {"slashes and dashes only", " /-/ ", MODE_CONFIGURE_ALONE},
      {"full screen", "/s", MODE_SAVER},
      {"full screen, dash and capital", "-S", MODE_SAVER},
      {"full screen after blanks, slashes and dashes", "  /-/ s", MODE_SAVER},
      {"only the first letter counts", "/screen please", MODE_SAVER},
      {"dialog", "/c", MODE_CONFIGURE},
      {"dialog with the settings page's handle", "/c:1234", MODE_CONFIGURE},
      {"dialog, capital", "C", MODE_CONFIGURE},
      {"password change", "/a", MODE_PASSWORD},
      {"password change with a handle", "/A 1234", MODE_PASSWORD},
      {"unknown letter", "/x", MODE_INVALID},
      {"digit", "/1", MODE_INVALID},
      {"question mark", "/?", MODE_INVALID},
      {"a letter after the first is not looked at", "/xs", MODE_INVALID},

      {"preview", "/p 1234", MODE_PREVIEW, 1234},
      {"preview by l", "/l 1234", MODE_PREVIEW, 1234},
      {"preview, capital and a tab", "/P\t77", MODE_PREVIEW, 77},
      {"preview without a blank", "/p1234", MODE_PREVIEW, 1234},
      {"preview with text after the handle", "/p   5 more", MODE_PREVIEW, 5},
      {"preview of handle 0", "/p 0", MODE_PREVIEW, 0},
      {"preview without a handle", "/p", MODE_PREVIEW, 0},
      {"preview, blanks but no handle", "/p   ", MODE_PREVIEW, 0},
      {"preview of a word", "/p abc", MODE_PREVIEW, 0},
      {"preview of digits run into letters", "/p 12abc", MODE_PREVIEW, 0},
      {"preview of a negative number", "/p -5", MODE_PREVIEW, 0},
      {"preview with a plus sign", "/p +5", MODE_PREVIEW, 0},
      {"preview after a colon", "/p:5", MODE_PREVIEW, 0},
      {"largest positive 32-bit handle", "/p 2147483647", MODE_PREVIEW, 0x7FFFFFFF},
      {"32-bit handle with its top bit is sign-extended", "/p 2147483648", MODE_PREVIEW, SIGN_EXTENDED_TOP_BIT},
      {"all 32 bits", "/p 4294967295", MODE_PREVIEW, UINT64_MAX},
      {"33 bits is too large", "/p 4294967296", MODE_PREVIEW, 0},
      {"already sign-extended 64-bit handle", "/p 18446744071562067968", MODE_PREVIEW, SIGN_EXTENDED_TOP_BIT},
      {"largest 64-bit number, sign-extended", "/p 18446744073709551615", MODE_PREVIEW, UINT64_MAX},
      {"one past 64 bits", "/p 18446744073709551616", MODE_PREVIEW, 0},
      {"far too large", "/p 99999999999999999999999", MODE_PREVIEW, 0},

      {"10,000 leading zeros", "/p " + std::string(10000, '0') + "42", MODE_PREVIEW, 42},
      {"10,000 nines", "/p " + std::string(10000, '9'), MODE_PREVIEW, 0},
      {"full screen with 10,000 characters after it", "/s" + std::string(10000, 'x'), MODE_SAVER},
      {"unknown letter with 10,000 characters", "q" + std::string(10000, 'a'), MODE_INVALID},
      {"10,000 blanks", std::string(10000, ' '), MODE_CONFIGURE_ALONE},
      {"10,000 slashes before the letter", std::string(10000, '/') + "c", MODE_CONFIGURE},
  };
}

TEST(SaverCommandLine, EachFormGivesItsModeAndHandle) {
  for (const CommandCase& c : commandCases()) {
    SCOPED_TRACE(c.title);
    SaverCommand command = parseSaverCommand(c.text.c_str());
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.parent, c.parent);
  }
}

TEST(SaverCommandLine, NoTextIsTheDialogWithoutOwner) {
  EXPECT_EQ(parseSaverCommand(nullptr).mode, MODE_CONFIGURE_ALONE);
}

// ---------------------------------------------------------------------------
// Closing on mouse movement

struct Move {
  int32_t x, y;
  bool closes;
};

struct MouseCase {
  const char* title;
  std::vector<Move> moves;
};

TEST(MouseMoveRule, ClosesOnlyBeyondFourPixelsFromTheRecordedPosition) {
  const MouseCase cases[] = {
      {"the first report only records, wherever it is", {{900, 700, false}}},
      {"the unchanged position never closes", {{10, 10, false}, {10, 10, false}, {10, 10, false}}},
      {"3 pixels", {{100, 100, false}, {102, 101, false}}},
      {"exactly 4 pixels, summed", {{100, 100, false}, {103, 101, false}}},
      {"5 pixels, summed", {{100, 100, false}, {103, 102, true}}},
      {"5 pixels straight down", {{100, 100, false}, {100, 105, true}}},
      {"4 pixels to the left", {{100, 100, false}, {96, 100, false}}},
      {"5 pixels to the left", {{100, 100, false}, {95, 100, true}}},
      {"10 pixels", {{100, 100, false}, {106, 104, true}}},
      {"small steps add up from the first position",
       {{0, 0, false}, {2, 0, false}, {4, 0, false}, {2, 2, false}, {3, 2, true}}},
      {"back where it started after a small move", {{50, 50, false}, {53, 50, false}, {50, 50, false}}},
      {"negative screen coordinates", {{-1920, -200, false}, {-1917, -199, false}, {-1925, -200, true}}},
      {"opposite ends of the coordinate range", {{INT32_MIN, INT32_MIN, false}, {INT32_MAX, INT32_MAX, true}}},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.title);
    MouseTracker tracker;
    for (size_t i = 0; i < c.moves.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(mouseMoveCloses(&tracker, c.moves[i].x, c.moves[i].y), c.moves[i].closes);
    }
  }
}

TEST(MouseMoveRule, RecordsTheFirstPositionOnly) {
  MouseTracker tracker;
  mouseMoveCloses(&tracker, 7, 9);
  mouseMoveCloses(&tracker, 9, 10);
  EXPECT_TRUE(tracker.recorded);
  EXPECT_EQ(tracker.x, 7);
  EXPECT_EQ(tracker.y, 9);
}

// ---------------------------------------------------------------------------
// Covering the other monitors

struct CoverCase {
  const char* title;
  std::vector<ScreenRect> monitors;
  std::vector<ScreenRect> covers;
};

TEST(MonitorCovers, EveryOtherMonitorOnce) {
  const ScreenRect primary = {0, 0, 1280, 720};
  const ScreenRect right = {1280, 0, 2560, 1024};
  const ScreenRect left = {-1920, -200, 0, 880};
  const ScreenRect below = {0, 720, 1024, 1488};
  const CoverCase cases[] = {
      {"no monitors reported", {}, {}},
      {"the primary monitor alone", {primary}, {}},
      {"a second monitor to the right", {primary, right}, {right}},
      {"a second monitor to the left, listed first", {left, primary}, {left}},
      {"three monitors keep their order", {right, primary, below, left}, {right, below, left}},
      {"a mirrored display is covered by the saver", {primary, primary}, {}},
      {"a smaller mirror inside the primary", {primary, {0, 0, 1024, 576}}, {}},
      {"a monitor reported twice gets one cover", {primary, right, right}, {right}},
      {"empty rectangles", {primary, {5, 5, 5, 100}, {10, 10, 20, 10}, {30, 30, 20, 40}}, {}},
      {"a monitor overlapping the primary is covered whole", {primary, {1000, 0, 2280, 720}}, {{1000, 0, 2280, 720}}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(coverRects(primary, c.monitors), c.covers);
  }
}

// ---------------------------------------------------------------------------
// Bitmap rows

TEST(DibRows, RowsArePaddedToFourBytes) {
  const struct {
    int width, bits;
    size_t stride;
  } cases[] = {
      {1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {512, 24, 1536}, {3, 8, 4},
      {4, 8, 4},  {5, 8, 8},  {3, 32, 12}, {0, 24, 0},  {-2, 24, 0}, {4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels at " << c.bits << " bits");
    EXPECT_EQ(dibRowStride(c.width, c.bits), c.stride);
  }
}

TEST(DibRows, PackingDropsThePaddingAndSwapsBlueAndRed) {
  // Two rows of three pixels, 9 bytes each padded to 12 with 0xEE.
  const unsigned char bgr[] = {
      1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,  //
      10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE,
  };
  unsigned char rgb[18];
  packBgrRows(bgr, 3, 2, dibRowStride(3, 24), rgb);
  const unsigned char expected[] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};
  EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 18), std::vector<unsigned char>(expected, expected + 18));
}

// ---------------------------------------------------------------------------
// Registry queries

TEST(RegistryQuery, OnlyExactlyFourBytesCount) {
  constexpr long NOT_FOUND = 2;
  constexpr long ACCESS_DENIED = 5;
  constexpr int32_t UNTOUCHED = 0x5A5A5A5A;
  const struct {
    const char* title;
    long status;
    uint32_t size;
    unsigned char bytes[4];
    bool readable;
    uint32_t length;
    int32_t value;
  } cases[] = {
      {"a dword of 50", QUERY_SUCCESS, 4, {0x32, 0, 0, 0}, true, 4, 50},
      {"little-endian order", QUERY_SUCCESS, 4, {0x01, 0x02, 0x03, 0x04}, true, 4, 0x04030201},
      {"all bits set is -1", QUERY_SUCCESS, 4, {0xFF, 0xFF, 0xFF, 0xFF}, true, 4, -1},
      {"two bytes have their own length", QUERY_SUCCESS, 2, {0x07, 0x00, 0x5A, 0x5A}, true, 2, UNTOUCHED},
      {"no data", QUERY_SUCCESS, 0, {0, 0, 0, 0}, true, 0, UNTOUCHED},
      {"eight bytes do not fit", QUERY_MORE_DATA, 8, {0, 0, 0, 0}, true, 8, UNTOUCHED},
      {"too long even if the size is not reported", QUERY_MORE_DATA, 0, {0, 0, 0, 0}, true, 5, UNTOUCHED},
      {"missing value", NOT_FOUND, 4, {0x32, 0, 0, 0}, false, 0, UNTOUCHED},
      {"any other failure", ACCESS_DENIED, 4, {0x32, 0, 0, 0}, false, 0, UNTOUCHED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    int32_t value = UNTOUCHED;
    uint32_t length = 0;
    EXPECT_EQ(storedValueFromQuery(c.status, c.size, c.bytes, &value, &length), c.readable);
    if (!c.readable) continue;
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace

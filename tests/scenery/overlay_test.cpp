/*
 * Checks where the overlay's two slots, a logo and an address strip, land in the window and when
 * they take turns. overlayPlacement is tested as a pure function of the drawn number, window size
 * and slot size. The turn tests drive stepOverlay, which works on the global overlayState and
 * draws from the shared random generator. They therefore reset that state first, and seed the
 * generator where the drawn numbers matter.
 */
#include "scenery/overlay.h"

#include <gtest/gtest.h>

#include "base/random.h"

namespace {

// Smallest and largest place over every value the generator can give.
void placementRange(int window, int slot, float* low, float* high) {
  *low = 1e9f;
  *high = -1e9f;
  // The generator's 32768 values outnumber every remainder in the table, the largest divisor being
  // 1920 - 256 = 1664. Both ends of each range are therefore really reached and can be compared
  // exactly.
  for (int r = 0; r <= 32767; ++r) {
    float p = overlayPlacement(r, window, slot);
    if (p < *low) *low = p;
    if (p > *high) *high = p;
  }
}

TEST(OverlayPlacement, RangesOverEveryRandomValue) {
  const struct {
    const char* what;
    int window, slot;
    float low, high;
  } cases[] = {
      {"1024 wide", 1024, 256, -512, 255},
      {"768 high, logo", 768, 122, -384, 261},
      {"768 high, address", 768, 30, -384, 353},
      {"1920 wide", 1920, 256, -960, 703},
      {"1080 high, logo", 1080, 122, -540, 417},
      {"1080 high, address", 1080, 30, -540, 509},
      // Narrower or lower than the slot: the remainder by a negative divisor
      // is taken as by its magnitude, so the slot hangs over the far edge.
      {"152 wide", 152, 256, -76, 27},
      {"112 high, logo", 112, 122, -56, -47},
      {"112 high, address", 112, 30, -56, 25},
      // Exactly as large as the slot: no room, so the near edge.
      {"256 wide", 256, 256, -128, -128},
      {"122 high, logo", 122, 122, -61, -61},
      {"30 high, address", 30, 30, -15, -15},
      {"of odd width", 257, 256, -128, -128},
  };
  for (const auto& c : cases) {
    // The low end is minus half the window, halved as an integer: 257 gives -128. The high end
    // adds the largest remainder: 1024 - 256 = 768 gives -512 + 767 = 255.
    SCOPED_TRACE(c.what);
    float low, high;
    placementRange(c.window, c.slot, &low, &high);
    EXPECT_FLOAT_EQ(low, c.low);
    EXPECT_FLOAT_EQ(high, c.high);
  }
}

TEST(OverlayPlacement, RemainderOfTheDraw) {
  // 1000 % 768 is 232, so the slot starts at -280. Below, 152 - 256 is -104 and 32767 % 104 is 7,
  // giving -69.
  EXPECT_FLOAT_EQ(overlayPlacement(1000, 1024, 256), 1000 % 768 - 512);
  EXPECT_FLOAT_EQ(overlayPlacement(32767, 152, 256), 32767 % 104 - 76);
}

class OverlayTurns : public testing::Test {
 protected:
  // overlayState outlives a test, so without this reset a test would start from the slot and
  // countdown the previous one left.
  void SetUp() override { resetOverlay(); }
};

TEST_F(OverlayTurns, StartsWithTheAddressStripAndNoTimeLeft) {
  EXPECT_EQ(overlayState.shownSlot, OVERLAY_ADDRESS);
  EXPECT_FLOAT_EQ(overlayState.countdown, 0.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].width, 256.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].height, 122.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[1].height, 30.0f);
  // The texture heights are the pixel heights over 255: 122 / 255 here and 30 / 255 for the strip.
  EXPECT_FLOAT_EQ(overlayState.slotTexture[0].height, 0.47843137f);
  EXPECT_FLOAT_EQ(overlayState.slotTexture[1].y, 0.5f);
  EXPECT_FLOAT_EQ(overlayState.slotTexture[1].height, 0.11764706f);
}

TEST_F(OverlayTurns, FirstTickBringsUpTheLogoWithXDrawnFirst) {
  // Drawing two numbers and then seeding again with the same value lets the test know beforehand
  // what stepOverlay will draw. Swapping the x and y draws would fail here.
  seedRandom(12345);
  int rx = nextRandom();
  int ry = nextRandom();
  seedRandom(12345);
  stepOverlay(&overlayState, 1024, 768);
  EXPECT_EQ(overlayState.shownSlot, OVERLAY_LOGO);
  EXPECT_FLOAT_EQ(overlayState.countdown, 300.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].x, static_cast<float>(rx % 768 - 512));
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].y, static_cast<float>(ry % 646 - 384));
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].width, 256.0f);  // sizes never change
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].height, 122.0f);
}

TEST_F(OverlayTurns, EachSlotStaysExactly300Ticks) {
  seedRandom(7);
  int shown[901];
  uint32_t drawsBefore[901];
  for (int t = 0; t <= 900; ++t) {
    // Taken before the tick, so entry t + 1 shows whether tick t drew. Equal entries 1 and 300
    // mean that ticks 1 to 299 drew nothing.
    drawsBefore[t] = randomState();
    stepOverlay(&overlayState, 1920, 1080);
    shown[t] = overlayState.shownSlot;
  }
  for (int t = 0; t < 300; ++t) EXPECT_EQ(shown[t], OVERLAY_LOGO) << t;
  for (int t = 300; t < 600; ++t) EXPECT_EQ(shown[t], OVERLAY_ADDRESS) << t;
  for (int t = 600; t < 900; ++t) EXPECT_EQ(shown[t], OVERLAY_LOGO) << t;
  EXPECT_EQ(shown[900], OVERLAY_ADDRESS);
  // Two draws on a bring-up tick, none on the others.
  EXPECT_NE(drawsBefore[1], drawsBefore[0]);
  EXPECT_EQ(drawsBefore[2], drawsBefore[1]);
  EXPECT_EQ(drawsBefore[300], drawsBefore[1]);
  EXPECT_NE(drawsBefore[301], drawsBefore[300]);
}

TEST_F(OverlayTurns, ASlotKeepsItsPlaceWhileTheOtherIsShown) {
  seedRandom(99);
  stepOverlay(&overlayState, 1024, 768);
  RectF logo = overlayState.slotScreen[0];
  for (int t = 1; t < 300; ++t) stepOverlay(&overlayState, 1024, 768);
  EXPECT_EQ(overlayState.shownSlot, OVERLAY_LOGO);
  stepOverlay(&overlayState, 1024, 768);  // tick 300: the address strip
  EXPECT_EQ(overlayState.shownSlot, OVERLAY_ADDRESS);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].x, logo.x);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].y, logo.y);
  EXPECT_LE(overlayState.slotScreen[1].y, 353.0f);
}

TEST_F(OverlayTurns, WindowTheSizeOfTheSlot) {
  seedRandom(5);
  // The room is 0 both ways, and a remainder by 0 is undefined in C++, so this size needs its own
  // path.
  stepOverlay(&overlayState, 256, 122);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].x, -128.0f);
  EXPECT_FLOAT_EQ(overlayState.slotScreen[0].y, -61.0f);
}

}  // namespace

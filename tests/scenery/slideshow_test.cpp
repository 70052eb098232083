/*
 * Checks the background slideshow: the rectangles a picture is drawn into, and the timing of
 * switches and cross-fades. Each call of stepSlideshow is one tick. It advances the SlideshowState
 * it is handed and fills a BackgroundDraw with the pictures and alphas for that tick. Most tests
 * keep a local state, so consecutive runs on it continue the same show, while the reset test works
 * on the global slideshowState.
 */
#include "scenery/slideshow.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The window size, with the rectangle filling it and the largest centred 4:3 rectangle inside it,
// both measured from the window's centre.
struct RectCase {
  int width, height;
  RectF full, fourByThree;
};

void expectRect(const RectF& actual, const RectF& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST(BackgroundRectangles, FullAndFourByThree) {
  const RectCase cases[] = {
      {1024, 768, {-512, -384, 1024, 768}, {-512, -384, 1024, 768}},  // exactly 4:3
      {800, 600, {-400, -300, 800, 600}, {-400, -300, 800, 600}},
      {1280, 1024, {-640, -512, 1280, 1024}, {-640, -480, 1280, 960}},  // bands of 32 above and below
      {1920, 1080, {-960, -540, 1920, 1080}, {-720, -540, 1440, 1080}},
      {1366, 768, {-683, -384, 1366, 768}, {-512, -384, 1024, 768}},
      {152, 112, {-76, -56, 152, 112}, {-74.5f, -56, 149, 112}},
      {768, 1024, {-384, -512, 768, 1024}, {-384, -288, 768, 576}},   // portrait
      {641, 481, {-320, -240, 641, 481}, {-320, -239.5f, 641, 480}},  // taller by a hair: e = 481 - 480
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    RectF full, fourByThree;
    // The 4:3 side is rounded down, but the leftover is halved as a fraction. For 152 x 112 the
    // width is 112 * 4 / 3 = 149, the leftover is 3, and x is -76 + 1.5 = -74.5.
    backgroundRectangles(&full, &fourByThree, c.width, c.height);
    expectRect(full, c.full);
    expectRect(fourByThree, c.fourByThree);
  }
}

// Runs ticks of the slideshow and records what each one draws.
std::vector<BackgroundDraw> run(SlideshowState* state, int ticks, int interval, int crossFade) {
  // The state is advanced in place, so a second call goes on from where the first stopped. Entry i
  // is what tick i drew.
  std::vector<BackgroundDraw> draws;
  for (int i = 0; i < ticks; ++i) {
    BackgroundDraw d;
    stepSlideshow(&d, state, interval, crossFade);
    draws.push_back(d);
  }
  return draws;
}

TEST(Slideshow, FirstTickSwitchesToPictureOne) {
  SlideshowState s = {0, 0, 0, 0.0f};
  BackgroundDraw d;
  stepSlideshow(&d, &s, 25, 0);
  EXPECT_EQ(s.previous, 0);
  EXPECT_EQ(s.current, 1);
  // The countdown is 20 ticks per unit of interval: 25 * 20 = 500.
  EXPECT_EQ(s.countdown, 500);
  EXPECT_FLOAT_EQ(s.fade, 20.0f);  // set, but only a cross-fade counts it down
  EXPECT_FALSE(d.blended);
  EXPECT_EQ(d.current, 1);
  EXPECT_FLOAT_EQ(d.currentAlpha, 1.0f);
}

TEST(Slideshow, PictureStaysIntervalTimesTwentyPlusOneTicks) {
  const struct {
    int interval;
    int period;
  } cases[] = {{1, 21}, {25, 501}, {100, 2001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    SlideshowState s = {0, 0, 0, 0.0f};
    // The extra tick takes in the fourth switch, at tick 4 * period, where the show has wrapped
    // past picture 0 and reaches picture 1 again.
    std::vector<BackgroundDraw> draws = run(&s, 4 * c.period + 1, c.interval, 0);
    // Pictures follow 1, 2, 3, 0, 1 with switches at ticks 0, period, 2 period...
    const int order[] = {1, 2, 3, 0, 1};
    for (int k = 0; k < 5; ++k) {
      int tick = k * c.period;
      EXPECT_EQ(draws[tick].current, order[k]) << "tick " << tick;
      // Checking the tick before each switch as well pins the period from both sides, so a switch
      // one tick early fails too.
      if (tick > 0) {
        EXPECT_EQ(draws[tick - 1].current, order[k - 1]) << "tick " << tick - 1;
      }
    }
  }
}

TEST(Slideshow, CrossFadeTakesTwentyTicks) {
  SlideshowState s = {0, 0, 0, 0.0f};
  std::vector<BackgroundDraw> draws = run(&s, 22, 1, 1);
  // Interval 1: a switch every 21 ticks, 20 of them fading.
  for (int t = 0; t < 20; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(draws[t].blended);
    EXPECT_EQ(draws[t].previous, 0);
    EXPECT_EQ(draws[t].current, 1);
    // The fade is set to 20 on the switch and already counted down once before that tick is drawn.
    // Tick 0 therefore uses 19, giving alphas 0.95 and 0.05, and tick 19 uses 0.
    float fade = 19.0f - t;
    EXPECT_FLOAT_EQ(draws[t].previousAlpha, fade * 0.05f);
    EXPECT_FLOAT_EQ(draws[t].currentAlpha, 1.0f - fade * 0.05f);
  }
  EXPECT_FLOAT_EQ(draws[0].currentAlpha, 0.05f);
  EXPECT_FLOAT_EQ(draws[19].currentAlpha, 1.0f);  // still blended on the twentieth
  EXPECT_FALSE(draws[20].blended);
  EXPECT_TRUE(draws[21].blended);  // the next switch, to picture 2
  EXPECT_EQ(draws[21].previous, 1);
  EXPECT_EQ(draws[21].current, 2);
}

TEST(Slideshow, CrossFadeTurnedOnLateStillFades) {
  SlideshowState s = {0, 0, 0, 0.0f};
  // With cross-fading off the fade stays at 20 for these 100 ticks. The first tick with it on
  // therefore starts a whole fade from picture 0, although the switch was long ago.
  run(&s, 100, 25, 0);
  EXPECT_FLOAT_EQ(s.fade, 20.0f);
  BackgroundDraw d;
  stepSlideshow(&d, &s, 25, 1);
  EXPECT_TRUE(d.blended);
  EXPECT_EQ(d.previous, 0);
  EXPECT_EQ(d.current, 1);
  EXPECT_FLOAT_EQ(d.currentAlpha, 0.05f);
}

TEST(Slideshow, IntervalChangeAffectsOnlyTheNextSwitch) {
  SlideshowState s = {0, 0, 0, 0.0f};
  run(&s, 1, 100, 0);  // switch: countdown 2000
  std::vector<BackgroundDraw> draws = run(&s, 2000, 1, 0);
  EXPECT_EQ(draws[1999].current, 1);  // the countdown under way is kept
  BackgroundDraw d;
  stepSlideshow(&d, &s, 1, 0);
  EXPECT_EQ(d.current, 2);
  EXPECT_EQ(s.countdown, 20);  // the new interval from this switch on
}

TEST(Slideshow, IntervalsOutsideTheDialogRange) {
  // Values are taken as stored; none may overflow the countdown.
  const struct {
    int interval;
    // The product with 20 is held between 0 and INT_MAX: 200000000 * 20 is 4000000000, above the
    // 2147483647 an int holds, so it is capped.
    int countdown;
  } cases[] = {{0, 0}, {-5, 0}, {INT_MIN, 0}, {INT_MAX, INT_MAX}, {200000000, INT_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    SlideshowState s = {0, 0, 0, 0.0f};
    BackgroundDraw d;
    stepSlideshow(&d, &s, c.interval, 0);
    EXPECT_EQ(s.countdown, c.countdown);
  }
  // 0 and below switch on every tick.
  SlideshowState s = {0, 0, 0, 0.0f};
  std::vector<BackgroundDraw> draws = run(&s, 3, 0, 0);
  EXPECT_EQ(draws[0].current, 1);
  EXPECT_EQ(draws[1].current, 2);
  EXPECT_EQ(draws[2].current, 3);
}

TEST(Slideshow, ResetRestoresProgramStart) {
  // Every field starts away from its reset value, so the zeros below can come only from the call.
  slideshowState = SlideshowState{3, 2, 17, 4.0f};
  resetSlideshow();
  EXPECT_EQ(slideshowState.current, 0);
  EXPECT_EQ(slideshowState.countdown, 0);
  EXPECT_FLOAT_EQ(slideshowState.fade, 0.0f);
}

}  // namespace

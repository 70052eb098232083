#include "platform/x11/fps_meter.h"

#include "platform/x11/fps_overlay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int64_t MS = 1'000'000;

std::string lines(const FpsMeter& m) {
  char fps[32], cpu[32];
  formatFpsLines(m, fps, cpu, sizeof fps);
  return std::string(fps) + " / " + cpu;
}

TEST(FpsMeter, ReadsFramesAndProcessorTimeOverEachSecond) {
  FpsMeter m;
  EXPECT_EQ(lines(m), "FPS: -- / CPU: --");
  // 50 frames a second, 5 ms of processor time each.
  for (int i = 0; i <= 50; ++i) countFrame(&m, i * 20 * MS, i * 5 * MS);
  EXPECT_TRUE(m.haveReading);
  EXPECT_EQ(lines(m), "FPS: 50.0 / CPU: 25.0%");
  // The next second at half the rate, with two threads busy throughout.
  for (int i = 1; i <= 25; ++i) countFrame(&m, 1000 * MS + i * 40 * MS, 250 * MS + i * 80 * MS);
  EXPECT_EQ(lines(m), "FPS: 25.0 / CPU: 200.0%");
}

TEST(FpsMeter, NoReadingBeforeASecondHasPassed) {
  FpsMeter m;
  for (int i = 0; i < 49; ++i) countFrame(&m, i * 20 * MS, 0);
  EXPECT_FALSE(m.haveReading);
  EXPECT_EQ(lines(m), "FPS: -- / CPU: --");
}

TEST(FpsMeter, TheOverlayFontDrawsEverythingTheReadOutWrites) {
  FpsMeter m;
  auto check = [](const FpsMeter& meter) {
    char fps[32], cpu[32];
    formatFpsLines(meter, fps, cpu, sizeof fps);
    for (const char* line : {fps, cpu})
      for (const char* c = line; *c; ++c) EXPECT_TRUE(overlayHasGlyph(*c)) << "'" << *c << "' in " << line;
  };
  check(m);
  for (double fps : {0.0, 9.94, 50.0, 123.46}) {
    for (double cpu : {0.0, 7.5, 99.99, 812.3}) {
      m.haveReading = true;
      m.framesPerSecond = fps;
      m.cpuPercent = cpu;
      check(m);
    }
  }
  EXPECT_FALSE(overlayHasGlyph('x'));
}

}  // namespace

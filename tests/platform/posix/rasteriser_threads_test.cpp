#include "platform/posix/rasteriser_threads.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(RasteriserThreads, FollowTheFrameSize) {
  struct Case {
    int width, height, processors;
    bool fades;
    int threads;
  };
  const Case cases[] = {
      {64, 48, 16, false, 0},      // the drawing thread alone
      {1920, 1080, 16, false, 0},  // a full-HD screen too
      {1920, 1200, 16, false, 0},  // the largest frame it draws alone
      {1920, 1201, 16, false, 2},  // a pixel more: threads share the frame
      {2560, 1440, 16, false, 2},  // one per 1920x1080 begun
      {3840, 2160, 16, false, 4},
      {3840, 2160, 2, false, 2},  // never more than the processors
      {7680, 4320, 16, false, 16},
      {3840, 2160, 1, false, 0},  // one processor: no helper threads at all
      {0, 0, 16, false, 0},
      {-5, 100, 16, false, 0},
      // Fading pictures redraw the whole frame every tick.
      {1280, 720, 16, true, 0},   // the largest fading frame it draws alone
      {1280, 721, 16, true, 2},   // a row more
      {1920, 1080, 16, true, 3},  // one per 1280x720 begun
      {1920, 1080, 2, true, 2},
      {1920, 1080, 1, true, 0},
      {3840, 2160, 16, true, 9},  // more than without fades
      {64, 48, 16, true, 0},
      {0, 0, 16, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rasteriserThreadsFor(c.width, c.height, c.processors, c.fades), c.threads)
        << c.width << "x" << c.height << " on " << c.processors << (c.fades ? ", fading" : "");
}

// The variable is process-wide: each case puts back what it found.
class RasteriserThreadsVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("LP_NUM_THREADS");
    hadValue = value != nullptr;
    if (value) saved = value;
  }
  void TearDown() override {
    if (hadValue)
      setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
      unsetenv("LP_NUM_THREADS");
  }
  bool hadValue = false;
  std::string saved;
};

TEST_F(RasteriserThreadsVariable, TheUsersSettingStands) {
  for (const char* users : {"7", "0", ""}) {
    setenv("LP_NUM_THREADS", users, 1);
    chooseRasteriserThreads(64, 48, false);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), users);
  }
}

TEST_F(RasteriserThreadsVariable, OursFollowsTheLatestSize) {
  unsetenv("LP_NUM_THREADS");
  chooseRasteriserThreads(64, 48, false);
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "0");
  chooseRasteriserThreads(3840, 2160, false);
  const std::string expected =
      std::to_string(rasteriserThreadsFor(3840, 2160, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), false));
  EXPECT_EQ(std::getenv("LP_NUM_THREADS"), expected);
}

}  // namespace

// Full screen: monitors that overlap are one, so that a black cover never
// lies over the scene.
// gtest before Xlib, whose macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "platform/x11/monitors.h"

#include <vector>

namespace {

bool same(const MonitorRect& a, const MonitorRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.primary == b.primary;
}

TEST(Monitors, OverlappingOnesAreMerged) {
  struct Case {
    const char* name;
    std::vector<MonitorRect> in, out;
  } cases[] = {
      {"side by side stay apart",
       {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}},
       {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}}},
      {"a mirror is one monitor", {{0, 0, 1920, 1080, false}, {0, 0, 1920, 1080, true}}, {{0, 0, 1920, 1080, true}}},
      {"a wide one over two others covers them",
       {{0, 0, 960, 720, true}, {960, 0, 960, 720, false}, {0, 0, 1920, 720, false}},
       {{0, 0, 1920, 720, true}}},
      {"a chain: the second merge reaches the third",
       {{0, 0, 100, 100, false}, {200, 0, 100, 100, false}, {50, 50, 200, 10, false}},
       {{0, 0, 300, 100, false}}},
      {"a smaller one inside a larger",
       {{100, 100, 640, 480, true}, {0, 0, 1920, 1080, false}},
       {{0, 0, 1920, 1080, true}}},
      {"touching edges are not overlapping",
       {{0, 0, 100, 100, false}, {0, 100, 100, 100, false}},
       {{0, 0, 100, 100, false}, {0, 100, 100, 100, false}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    mergeOverlapping(&c.in);
    ASSERT_EQ(c.in.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_TRUE(same(c.in[i], c.out[i])) << i;
    // No two of what is left share a pixel: no cover lies over the scene.
    for (size_t i = 0; i < c.in.size(); ++i) {
      for (size_t j = i + 1; j < c.in.size(); ++j) {
        const MonitorRect &a = c.in[i], &b = c.in[j];
        EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height);
      }
    }
  }
}

}  // namespace

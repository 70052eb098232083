#include "shell/pointer_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PointerRule, MovementOfMoreThanFourPixelsCloses) {
  struct Case {
    int dx, dy;
    bool closes;
  };
  const Case cases[] = {
      {0, 0, false}, {3, 0, false}, {4, 0, false},  {0, -4, false}, {2, 2, false}, {-3, 1, false},
      {5, 0, true},  {3, 2, true},  {-2, -3, true}, {10, 0, true},  {0, 10, true}, {-400, 300, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pointerMovedTooFar(640, 360, 640 + c.dx, 360 + c.dy), c.closes) << c.dx << "," << c.dy;
  }
}

TEST(PointerRule, FarCoordinatesDoNotOverflow) {
  EXPECT_TRUE(pointerMovedTooFar(INT32_MIN, 0, INT32_MAX, 0));
  EXPECT_FALSE(pointerMovedTooFar(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN));
}

}  // namespace

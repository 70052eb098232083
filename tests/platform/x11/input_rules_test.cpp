#include "platform/x11/input_rules.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

TEST(WindowKeys, EscapeAndQClose) {
  EXPECT_TRUE(keyClosesWindow(XK_Escape));
  EXPECT_TRUE(keyClosesWindow(XK_q));
  EXPECT_TRUE(keyClosesWindow(XK_Q));
  for (unsigned long other : {XK_space, XK_Return, XK_a, XK_w, XK_F1, XK_Shift_L}) EXPECT_FALSE(keyClosesWindow(other));
}

}  // namespace

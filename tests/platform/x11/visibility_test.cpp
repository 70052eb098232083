#include "platform/x11/visibility.h"
// Xlib's macros that gtest has names for.
#undef Bool
#undef None

#include <gtest/gtest.h>

namespace {

constexpr Window DRAW = 0x400001, OTHER = 0x500001;
constexpr int64_t TICK = 20'000'000;

XEvent mapEvent(int type, Window window) {
  XEvent e = {};
  e.type = type;
  if (type == MapNotify)
    e.xmap.window = window;
  else
    e.xunmap.window = window;
  return e;
}

XEvent visibilityEvent(Window window, int state) {
  XEvent e = {};
  e.type = VisibilityNotify;
  e.xvisibility.window = window;
  e.xvisibility.state = state;
  return e;
}

TEST(SceneVisibility, SeenOnlyWhenMappedUncoveredAwakeAndNotBlanked) {
  struct Case {
    const char* what;
    void (*change)(SceneVisibility*);
    bool seen;
  };
  const Case cases[] = {
      {"as it starts", [](SceneVisibility*) {}, true},
      {"unmapped", [](SceneVisibility* v) { v->mapped = false; }, false},
      {"wholly covered", [](SceneVisibility* v) { v->fullyObscured = true; }, false},
      {"display asleep", [](SceneVisibility* v) { v->displayAsleep = true; }, false},
      {"server blanked", [](SceneVisibility* v) { v->serverBlanked = true; }, false},
  };
  for (const Case& c : cases) {
    SceneVisibility v;
    c.change(&v);
    EXPECT_EQ(sceneCanBeSeen(v), c.seen) << c.what;
  }
}

TEST(SceneVisibility, FollowsTheDrawWindowsEventsOnly) {
  SceneVisibility v;
  noteVisibilityEvent(&v, mapEvent(UnmapNotify, OTHER), DRAW);
  EXPECT_TRUE(v.mapped);
  noteVisibilityEvent(&v, mapEvent(UnmapNotify, DRAW), DRAW);
  EXPECT_FALSE(v.mapped);
  noteVisibilityEvent(&v, mapEvent(MapNotify, DRAW), DRAW);
  EXPECT_TRUE(v.mapped);

  struct Step {
    Window window;
    int state;
    bool obscured;
  };
  const Step steps[] = {
      {DRAW, VisibilityFullyObscured, true},      {OTHER, VisibilityUnobscured, true},  // another window's news
      {DRAW, VisibilityPartiallyObscured, false}, {DRAW, VisibilityFullyObscured, true},
      {DRAW, VisibilityUnobscured, false},
  };
  for (const Step& s : steps) {
    noteVisibilityEvent(&v, visibilityEvent(s.window, s.state), DRAW);
    EXPECT_EQ(v.fullyObscured, s.obscured) << s.window << " " << s.state;
  }
  XEvent key = {};
  key.type = KeyPress;
  noteVisibilityEvent(&v, key, DRAW);
  EXPECT_TRUE(sceneCanBeSeen(v));
}

TEST(SceneVisibility, AsleepOrBlankedTheDisplayIsAskedEveryTick) {
  SceneVisibility v;
  EXPECT_EQ(nextDisplayPoll(v, 1000, TICK), 1000 + DISPLAY_POLL_NANOSECONDS);
  v.displayAsleep = true;
  EXPECT_EQ(nextDisplayPoll(v, 1000, TICK), 1000 + TICK);
  v.displayAsleep = false;
  v.serverBlanked = true;
  EXPECT_EQ(nextDisplayPoll(v, 1000, TICK), 1000 + TICK);
  // Covered or unmapped, the window's own events say when it shows again.
  v.serverBlanked = false;
  v.fullyObscured = true;
  EXPECT_EQ(nextDisplayPoll(v, 1000, TICK), 1000 + DISPLAY_POLL_NANOSECONDS);
}

}  // namespace

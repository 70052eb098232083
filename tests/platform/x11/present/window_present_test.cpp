// Seeded runs of the scene in a real X window, read back from the X server
// after every tick with XGetImage: shown by copying only the rectangles a
// tick changed out of a back buffer that is never swapped, and drawn whole
// and swapped every tick. What the window shows must be the same, bit for
// bit, on every tick, and an Expose must bring back what it uncovered.
#include <gtest/gtest.h>
#include <poll.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/x11/fps_overlay.h"
#include "platform/x11/glx_visual.h"
#include "platform/x11/present.h"
#include "render/scene_fixture.h"
#include "shell/canvas.h"
#include "support/trace_capture.h"

namespace {

void* glxFunction(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

struct WindowCase {
  const char* name;
  const char* settings[6];  // overrides, null-terminated
  int width, height, ticks;
  int resizeTick, resizeWidth, resizeHeight;  // no resize at tick 0
  bool fpsLines;                              // -fps's lines drawn over every frame
};

// Picture switches every 40 ticks at BG Speed 2, of which 20 fade; the
// overlay jumps every 300 ticks.
const WindowCase CASES[] = {
    {"boyFadesOverlayJumps", {"character=1", "crossfade=1", "interval=2", nullptr}, 320, 180, 320, 0, 0, 0, false},
    {"girlWhiteFitResized",
     {"character=2", "white=1", "fit=1", "interval=2", nullptr},
     320,
     240,
     200,
     90,
     331,
     187,
     false},
    {"boyNoBackground", {"character=1", "background=0", nullptr}, 256, 144, 120, 0, 0, 0, false},
    {"noCharacterNoLogo", {"character=0", "logo=0", "interval=2", nullptr}, 256, 144, 90, 0, 0, 0, false},
    {"boyUnderFpsLines", {"character=1", "interval=2", nullptr}, 320, 180, 150, 0, 0, 0, true},
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

// Waits (10 s at most) for an event of that type on window.
bool waitForEvent(Display* display, Window window, int type, XEvent* event) {
  for (int i = 0; i < 1000; ++i) {
    if (XCheckTypedWindowEvent(display, window, type, event)) return true;
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 10);
  }
  return false;
}

// FNV-1a over the colours the window shows now: only the visual's colour
// bits (a 24-bit visual stored in 32 leaves 8 the screen never shows).
uint64_t windowHash(Display* display, Window window, const XVisualInfo& visual, int width, int height) {
  XImage* image =
      XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long colour = visual.red_mask | visual.green_mask | visual.blue_mask;
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & colour;
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(pixel >> (8 * b)));
    }
  }
  XDestroyImage(image);
  return frameHash(bytes);
}

class WindowPresent : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open the X display " << std::getenv("DISPLAY");
    screen = DefaultScreen(display);
    ASSERT_TRUE(findSaverVisual(display, screen, &visual));
    saved = platformServices();
  }
  void TearDown() override {
    if (!display) return;
    finishSeededRun(saved);
    XCloseDisplay(display);
  }

  // A mapped window at the screen's corner, with its context current.
  void openWindow(int width, int height) {
    Window root = RootWindow(display, screen);
    colormap = XCreateColormap(display, root, visual.visual, AllocNone);
    XSetWindowAttributes a = {};
    a.colormap = colormap;
    a.background_pixel = 0;
    a.border_pixel = 0;
    a.override_redirect = True;
    a.event_mask = ExposureMask | StructureNotifyMask;
    window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           visual.depth, InputOutput, visual.visual,
                           CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(display, window);
    XEvent event;
    EXPECT_TRUE(waitForEvent(display, window, MapNotify, &event));
    context = glXCreateContext(display, &visual, nullptr, True);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display, window, context));
  }
  void closeWindow() {
    glXMakeCurrent(display, None, nullptr);
    if (context) glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, colormap);
    XSync(display, False);
    context = nullptr;
  }

  // Events as the saver's loop takes them: Exposes noted, then repainted.
  void drainEvents(FramePresenter* p, int width, int height) {
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      noteExposure(p, event, window, width, height);
    }
    repaintExposed(p, display, window);
  }

  // One seeded run in a fresh window: the hash of what it shows after
  // every tick. rects: shown by copying rectangles, else drawn whole and
  // swapped.
  std::vector<uint64_t> run(const WindowCase& c, bool rects) {
    std::vector<uint64_t> hashes;
    int width = c.width, height = c.height;
    openWindow(width, height);
    if (!context) return hashes;
    MemorySettingsStore store;
    prepareSeededRun(&store, c.settings, 20240601);
    forceFullRedraw(!rects);
    useCanvas(glxFunction);
    TraceCapture quiet;
    FramePresenter presenter;
    EXPECT_EQ(startPresenting(&presenter, display, screen, window, rects), rects);
    sceneCreate(width, height);
    for (int tick = 0; tick < c.ticks; ++tick) {
      if (c.resizeTick != 0 && tick == c.resizeTick) {
        width = c.resizeWidth;
        height = c.resizeHeight;
        XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XEvent event;
        EXPECT_TRUE(waitForEvent(display, window, ConfigureNotify, &event));
        sceneReshape(width, height);
        windowResized(&presenter, display, window);
      }
      sceneTick();
      if (c.fpsLines) {
        // Lines that change every tick, over the character's path.
        char first[32], second[32];
        std::snprintf(first, sizeof first, "FPS: %d", tick);
        std::snprintf(second, sizeof second, "CPU: %d.%d%%", tick * 7 % 100, tick % 10);
        const char* lines[] = {first, second};
        canvasDrawnOver(drawFpsOverlay(width, height, lines, 2));
      }
      presentFrame(&presenter, display, window, width, height);
      drainEvents(&presenter, width, height);
      hashes.push_back(windowHash(display, window, visual, width, height));
    }
    sceneDestroy();
    closeWindow();
    forceFullRedraw(false);
    setSettingsStore(nullptr);
    return hashes;
  }

  Display* display = nullptr;
  int screen = 0;
  XVisualInfo visual = {};
  Colormap colormap = 0;
  Window window = 0;
  GLXContext context = nullptr;
  PlatformServices saved;
};

class WindowFrames : public WindowPresent, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowFrames, EveryTickShowsWhatTheWholeRedrawShows) {
  const WindowCase& c = GetParam();
  const std::vector<uint64_t> shown = run(c, true);
  const long presented = canvasFramesPresented();
  const std::vector<uint64_t> whole = run(c, false);
  ASSERT_EQ(shown.size(), static_cast<size_t>(c.ticks));
  ASSERT_EQ(whole.size(), shown.size());
  // Every tick after the first was drawn on the back buffer as canvas, and
  // the window's pictures really change.
  EXPECT_EQ(presented, c.ticks - 1);
  EXPECT_GT(std::set<uint64_t>(whole.begin(), whole.end()).size(), 1u);
  int differing = 0, first = -1;
  for (size_t t = 0; t < shown.size(); ++t) {
    if (shown[t] == whole[t]) continue;
    if (first < 0) first = static_cast<int>(t) + 1;
    ++differing;
  }
  EXPECT_EQ(differing, 0) << "first differing tick " << first;
}

INSTANTIATE_TEST_SUITE_P(Shown, WindowFrames, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A seeded run in a width x height window shown by rectangles, ticked by
// tick() as the saver's loop ticks.
class ShownByRectangles : public WindowPresent {
 protected:
  void start(int w, int h, const char* const* settings) {
    width = w;
    height = h;
    openWindow(width, height);
    ASSERT_NE(context, nullptr);
    prepareSeededRun(&store, settings, 20240601);
    useCanvas(glxFunction);
    ASSERT_TRUE(startPresenting(&presenter, display, screen, window, true));
    sceneCreate(width, height);
  }
  void tick() {
    sceneTick();
    presentFrame(&presenter, display, window, width, height);
    drainEvents(&presenter, width, height);
  }
  uint64_t shown() { return windowHash(display, window, visual, width, height); }
  void stop() {
    sceneDestroy();
    closeWindow();
  }

  int width = 0, height = 0;
  MemorySettingsStore store;
  TraceCapture quiet;
  FramePresenter presenter;
};

// A window laid over the saver's and taken away leaves black behind it on
// a server without backing store; the saver copies that area back.
TEST_F(ShownByRectangles, AnExposeShowsTheLastFrameAgain) {
  const char* settings[] = {"character=1", nullptr};
  start(320, 180, settings);
  for (int i = 0; i < 30; ++i) tick();
  const uint64_t before = shown();

  XSetWindowAttributes a = {};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(display, screen);
  Window cover = XCreateWindow(display, RootWindow(display, screen), 40, 30, 200, 100, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XSelectInput(display, cover, StructureNotifyMask);
  XMapRaised(display, cover);
  XEvent event;
  ASSERT_TRUE(waitForEvent(display, cover, MapNotify, &event));
  XDestroyWindow(display, cover);
  ASSERT_TRUE(waitForEvent(display, window, Expose, &event));
  // Uncovered and not yet repainted: the check below can fail.
  EXPECT_NE(shown(), before);
  noteExposure(&presenter, event, window, width, height);
  drainEvents(&presenter, width, height);
  EXPECT_EQ(shown(), before);
  stop();
}

// Another client draws on the window without an Expose (as on the root
// window): within a second of ticks the whole frame is shown again, even
// where nothing moves.
TEST_F(ShownByRectangles, WhatAnotherClientDrewGoesWithinASecond) {
  const char* settings[] = {"character=0", "logo=0", nullptr};
  start(256, 144, settings);
  for (int i = 0; i < 3; ++i) tick();
  const uint64_t still = shown();
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, WhitePixel(display, screen));
  XFillRectangle(display, window, gc, 20, 20, 100, 50);
  XFreeGC(display, gc);
  tick();
  EXPECT_NE(shown(), still);
  for (int i = 1; i < WHOLE_COPY_TICKS; ++i) tick();
  EXPECT_EQ(shown(), still);
  stop();
}

// An Expose counts rows from the top; the copy, from the bottom.
TEST(ExposedArea, TurnsAndClipsToTheWindow) {
  struct Case {
    int x, y, w, h;
    PixelRect expected;
  };
  const Case cases[] = {
      {0, 0, 320, 180, {0, 0, 320, 180}},     // the whole window
      {10, 0, 50, 20, {10, 160, 60, 180}},    // the top rows
      {300, 170, 50, 50, {300, 0, 320, 10}},  // past the corner: clipped
      {400, 10, 5, 5, {0, 0, 0, 0}},          // beside the window: nothing
  };
  for (const Case& c : cases) {
    const PixelRect r = exposedArea(c.x, c.y, c.w, c.h, 320, 180);
    EXPECT_TRUE(r.x0 == c.expected.x0 && r.y0 == c.expected.y0 && r.x1 == c.expected.x1 && r.y1 == c.expected.y1)
        << c.x << "," << c.y << " " << c.w << "x" << c.h << " -> " << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
  }
}

}  // namespace

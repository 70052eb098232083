// Seeded runs of the whole scene drawn on the scene's own canvas, where a
// tick redraws only the rectangles that moved, and drawn whole every tick:
// every frame must come out the same, bit for bit, and so must the trace.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "render/scene_fixture.h"
#include "runtime/platform_services.h"
#include "shell/canvas.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"
#include "support/trace_capture.h"

namespace {

// A stored setting that changes before tick `tick` runs; a tick with no
// name resizes the window to value x value2 instead.
struct Change {
  int tick;
  const char* name;
  int32_t value, value2;
};

struct CanvasCase {
  const char* name;
  const char* settings[6];  // overrides, null-terminated
  int width, height, colourBits;
  int ticks;
  Change changes[10];  // up to the first with tick 0
};

// Picture switches every 40 ticks at BG Speed 2, of which 20 fade; the
// overlay jumps every 300 ticks.
const CanvasCase CASES[] = {
    {"boyBlackFadingAll", {"character=1", "white=0", "crossfade=1", "interval=1", nullptr}, 320, 240, 32, 320, {}},
    {"girlWhiteFitFades",
     {"character=2", "white=1", "fit=1", "crossfade=1", "interval=2", nullptr},
     320,
     240,
     32,
     620,
     {}},
    {"noCharacterFades", {"character=0", "crossfade=1", "interval=2", nullptr}, 320, 240, 32, 320, {}},
    {"boyNoBackground", {"character=1", "background=0", nullptr}, 320, 240, 32, 320, {}},
    {"girlNotFittedNoLogo",
     {"character=2", "white=0", "logo=0", "fit=0", "interval=2", nullptr},
     480,
     270,
     32,
     320,
     {}},
    {"boyResized",
     {"character=1", "white=0", "crossfade=1", "interval=2", nullptr},
     320,
     240,
     32,
     360,
     {{120, nullptr, 200, 300}, {240, nullptr, 331, 187}}},
    {"girlSixteenBit", {"character=2", "white=0", "crossfade=1", "interval=2", nullptr}, 320, 240, 16, 320, {}},
    {"boySixteenBitNoBackground", {"character=1", "background=0", nullptr}, 256, 192, 16, 320, {}},
    // Each switch changes what the canvas and its cache must hold.
    {"switchesWhileRunning",
     {"interval=2", nullptr},
     320,
     240,
     32,
     560,
     {{50, "Display Logo", 0, 0},
      {100, "Display Logo", 1, 0},
      {150, "Display BG", 0, 0},
      {200, "Display BG", 1, 0},
      {250, "Adjust BG", 1, 0},
      {300, "Character Color", 1, 0},
      {350, "Cross Fade", 1, 0},
      {400, "Character Type", 2, 0},
      {480, "Character Type", 0, 0}}},
};

void PrintTo(const CanvasCase& c, std::ostream* out) { *out << c.name; }

struct RunResult {
  std::vector<uint64_t> hashes;
  std::vector<std::string> trace;
  long presented = 0;
};

class CanvasRedraw : public testing::TestWithParam<CanvasCase> {
 protected:
  void SetUp() override { saved = platformServices(); }
  void TearDown() override { finishSeededRun(saved); }

  // One seeded run from a fresh context: the hash of every tick's frame.
  RunResult run(const CanvasCase& c, bool whole) {
    RunResult r;
    OffscreenGl gl;
    std::string why;
    EXPECT_TRUE(gl.open(c.width, c.height, &why, c.colourBits)) << why;
    if (!gl.isOpen()) return r;
    MemorySettingsStore store;
    prepareSeededRun(&store, c.settings, 20240601);
    forceFullRedraw(whole);
    EXPECT_TRUE(useCanvas(offscreenGlFunction));
    TraceCapture trace;
    sceneCreate(c.width, c.height);
    for (int tick = 0; tick < c.ticks; ++tick) {
      for (const Change& change : c.changes) {
        if (change.tick == 0) break;
        if (change.tick != tick) continue;
        if (change.name) {
          store.setValue(change.name, change.value);
          continue;
        }
        EXPECT_TRUE(gl.resize(change.value, change.value2, &why)) << why;
        sceneReshape(change.value, change.value2);
      }
      sceneTick();
      r.hashes.push_back(frameHash(gl.readRgba()));
    }
    r.presented = canvasFramesPresented();
    sceneDestroy();
    forceFullRedraw(false);
    setSettingsStore(nullptr);
    r.trace = trace.lines();
    return r;
  }

  PlatformServices saved;
};

TEST_P(CanvasRedraw, EveryFrameMatchesTheWholeRedraw) {
  const CanvasCase& c = GetParam();
  const RunResult canvas = run(c, false);
  const RunResult whole = run(c, true);
  ASSERT_EQ(canvas.hashes.size(), static_cast<size_t>(c.ticks));
  ASSERT_EQ(whole.hashes.size(), canvas.hashes.size());
  // The canvas really drew every frame after the first, which goes to the
  // window whole, the forced run none, and the frames
  // really change (without a character, only while the pictures fade and
  // the overlay jumps): a still picture would prove nothing.
  EXPECT_EQ(canvas.presented, c.ticks - 1);
  EXPECT_EQ(whole.presented, 0);
  EXPECT_GT(std::set<uint64_t>(whole.hashes.begin(), whole.hashes.end()).size(), whole.hashes.size() / 4);
  int differing = 0, first = -1;
  for (size_t t = 0; t < canvas.hashes.size(); ++t) {
    if (canvas.hashes[t] == whole.hashes[t]) continue;
    if (first < 0) first = static_cast<int>(t) + 1;
    ++differing;
  }
  EXPECT_EQ(differing, 0) << "first differing tick " << first;
  EXPECT_EQ(canvas.trace, whole.trace);
  EXPECT_FALSE(whole.trace.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, CanvasRedraw, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CanvasCase>& info) { return std::string(info.param.name); });

}  // namespace

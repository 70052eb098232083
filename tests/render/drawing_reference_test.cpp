// Seeded runs of the whole scene, drawn once with the saver's vertex arrays
// and once with the character's strips sent vertex by vertex: every frame
// of every tick must come out the same, bit for bit.
#include <gtest/gtest.h>
#include "base/gl.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "character/character_buffers.h"
#include "character/immediate_mesh.h"
#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "render/scene_fixture.h"
#include "runtime/platform_services.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"

namespace {

struct FrameCase {
  const char* name;
  const char* settings[6];  // overrides, null-terminated
  int width, height;
  int ticks;
  // After this many ticks the window takes the second size; 0 never.
  int reshapeAt;
  int width2, height2;
};

// The background off forces the character white; with the overlay off as
// well nothing but the character sets the texture coordinate its opaque
// strips draw with.
const FrameCase CASES[] = {
    {"boyBlack", {"character=1", "white=0", nullptr}, 640, 480, 400, 0, 0, 0},
    {"boyWhiteCrossFade", {"character=1", "white=1", "crossfade=1", "interval=1", nullptr}, 320, 240, 500, 0, 0, 0},
    {"girlBlackCrossFade", {"character=2", "white=0", "crossfade=1", "interval=1", nullptr}, 400, 300, 500, 0, 0, 0},
    {"girlWhiteFit", {"character=2", "white=1", "fit=1", nullptr}, 480, 270, 400, 0, 0, 0},
    {"boyNoBackground", {"character=1", "background=0", nullptr}, 320, 240, 500, 0, 0, 0},
    {"girlNoBackgroundNoLogo", {"character=2", "background=0", "logo=0", nullptr}, 320, 240, 500, 0, 0, 0},
    {"boyNoBackgroundNoLogo", {"character=1", "background=0", "logo=0", "speed=100", nullptr}, 200, 150, 600, 0, 0, 0},
    {"boyTiny", {"character=1", "white=0", nullptr}, 64, 48, 600, 0, 0, 0},
    {"girlOddSize", {"character=2", "white=0", "logo=0", nullptr}, 151, 113, 500, 0, 0, 0},
    {"boyLarge", {"character=1", "white=0", nullptr}, 1280, 720, 120, 0, 0, 0},
    {"girlReshaped", {"character=2", "white=0", nullptr}, 320, 240, 400, 200, 200, 300},
};

// gtest names the case instead of dumping its bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

int referenceDraws = 0;
void countedReference(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture) {
  ++referenceDraws;
  drawCharacterMeshImmediate(vertices, entry, grey, texture);
}

class DrawingReference : public testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override { saved = platformServices(); }
  void TearDown() override {
    setCharacterMeshDrawer(nullptr);
    clearSceneSeed();
    clearSettingOverrides();
    setSettingsStore(nullptr);
    installPlatformServices(saved);
    resetSceneRecords();
  }

  // One seeded run from a fresh context; the hash of every tick's frame.
  std::vector<uint64_t> run(const FrameCase& c, CharacterMeshDrawer drawer) {
    std::vector<uint64_t> hashes;
    OffscreenGl gl;
    std::string why;
    EXPECT_TRUE(gl.open(c.width, c.height, &why)) << why;
    if (!gl.isOpen()) return hashes;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    llvmpipe = renderer && std::strstr(renderer, "llvmpipe");
    MemorySettingsStore store;
    prepareSeededRun(&store, c.settings, 20240601);
    setCharacterMeshDrawer(drawer);
    sceneCreate(c.width, c.height);
    for (int tick = 0; tick < c.ticks; ++tick) {
      if (c.reshapeAt && tick == c.reshapeAt) {
        EXPECT_TRUE(gl.resize(c.width2, c.height2, &why)) << why;
        sceneReshape(c.width2, c.height2);
      }
      sceneTick();
      hashes.push_back(frameHash(gl.readRgba()));
    }
    sceneDestroy();
    setCharacterMeshDrawer(nullptr);
    setSettingsStore(nullptr);
    return hashes;
  }

  PlatformServices saved;
  bool llvmpipe = false;
};

TEST_P(DrawingReference, EveryFrameMatchesTheStripsDrawnVertexByVertex) {
  const FrameCase& c = GetParam();
  const std::vector<uint64_t> arrays = run(c, nullptr);
  if (!llvmpipe) GTEST_SKIP() << "bit-for-bit equality is checked on llvmpipe only";
  referenceDraws = 0;
  const std::vector<uint64_t> reference = run(c, countedReference);
  ASSERT_EQ(arrays.size(), static_cast<size_t>(c.ticks));
  ASSERT_EQ(reference.size(), arrays.size());
  // The reference really drew the character on every tick, and the frames
  // really change: a still or empty picture would prove nothing.
  EXPECT_EQ(referenceDraws, c.ticks);
  EXPECT_GT(std::set<uint64_t>(reference.begin(), reference.end()).size(), reference.size() / 2);
  int differing = 0, first = -1;
  for (size_t t = 0; t < arrays.size(); ++t) {
    if (arrays[t] == reference[t]) continue;
    if (first < 0) first = static_cast<int>(t);
    ++differing;
  }
  EXPECT_EQ(differing, 0) << "first differing tick " << first;
}

INSTANTIATE_TEST_SUITE_P(Frames, DrawingReference, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace

#pragma once
// The saver scene on an offscreen context of W x H, over a memory store and
// with a fixed seed. Tear-down destroys the scene and puts the services, the
// seed and the scene records back, so that tests run in any order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "runtime/platform_services.h"
#include "shell/canvas.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"

// Settings, services, records and seed for a seeded run over store, with
// the null-terminated overrides settings (key=value) over it.
inline void prepareSeededRun(MemorySettingsStore* store, const char* const* settings, uint32_t seed) {
  setSettingsStore(store);
  clearSettingOverrides();
  for (const char* const* s = settings; *s; ++s) {
    ValidationMessage problem;
    EXPECT_TRUE(parseSettingOverride(*s, &problem)) << *s << ": " << problem.text;
  }
  installPosixPlatformServices();
  resetSceneRecords();
  forceSceneSeed(seed);
}

// Puts back what a seeded run changed: the drawing mode, the seed, the
// overrides, the store, the services and the scene records.
inline void finishSeededRun(const PlatformServices& saved) {
  forceFullRedraw(false);
  clearSceneSeed();
  clearSettingOverrides();
  setSettingsStore(nullptr);
  installPlatformServices(saved);
  resetSceneRecords();
}

// FNV-1a over a frame's bytes: any pixel changed changes it.
inline uint64_t frameHash(const std::vector<unsigned char>& rgba) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : rgba) h = (h ^ b) * 1099511628211ull;
  return h;
}

class SceneFixture : public testing::Test {
 protected:
  static constexpr int W = 160, H = 120;
  static constexpr uint32_t SEED = 20240601;

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(gl.open(W, H, &why)) << why;
    saved = platformServices();
    clearSettingOverrides();
    setSettingsStore(&store);
    resetSceneRecords();
    forceSceneSeed(SEED);
  }
  void TearDown() override {
    sceneDestroy();
    clearSceneSeed();
    setSettingsStore(nullptr);
    installPlatformServices(saved);
    resetSceneRecords();
  }
  // Ticks, then the last frame.
  std::vector<unsigned char> run(int ticks) {
    for (int i = 0; i < ticks; ++i) sceneTick();
    return gl.readRgba();
  }

  OffscreenGl gl;
  MemorySettingsStore store;
  PlatformServices saved;
};

#pragma once
// The saver scene on an offscreen context of W x H, over a memory store and
// with a fixed seed. Tear-down destroys the scene and puts the services, the
// seed and the scene records back, so that tests run in any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/offscreen.h"
#include "runtime/platform_services.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"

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

// One whole saver frame at 1920 x 1080 on whatever Mesa renders with
// (llvmpipe without a GPU), and how it splits between the background, the
// character and the overlay; plus scene start-up. Every step ends with
// glFinish so that the rasterisation is inside the time, which is wall time
// because llvmpipe rasterises on threads of its own.
#include <benchmark/benchmark.h>
#include "base/gl.h"

#include <cstdio>
#include <string>

#include "base/trace.h"
#include "character/behaviour.h"
#include "character/character_buffers.h"
#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "runtime/scene_state.h"
#include "scenery/camera.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "scenery/textures.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"

namespace {

constexpr int WIDTH = 1920, HEIGHT = 1080;

// One context and one scene with the default settings for every benchmark.
struct Scene {
  OffscreenGl gl;
  MemorySettingsStore store;
  bool ready = false;

  Scene() {
    std::string why;
    if (!gl.open(WIDTH, HEIGHT, &why)) {
      std::fprintf(stderr, "frame_bench: %s\n", why.c_str());
      return;
    }
    setTraceSink(nullptr, nullptr);
    installPosixPlatformServices();
    setSettingsStore(&store);
    forceSceneSeed(1);
    sceneCreate(WIDTH, HEIGHT);
    ready = true;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

bool ready(benchmark::State& state) {
  if (scene().ready) return true;
  state.SkipWithError("no offscreen GL context");
  return false;
}

void BM_WholeFrame(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    sceneTick();
    glFinish();
  }
}

// The whole frame at other window sizes: what stays fixed shows at 64 x 48.
// The rasteriser's threads were chosen for 1920 x 1080 when the context
// opened; a saver started at these sizes may draw with fewer.
void BM_WholeFrameAtSize(benchmark::State& state) {
  if (!ready(state)) return;
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::string why;
  if (!scene().gl.resize(width, height, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  sceneReshape(width, height);
  for (auto _ : state) {
    sceneTick();
    glFinish();
  }
  scene().gl.resize(WIDTH, HEIGHT, &why);
  sceneReshape(WIDTH, HEIGHT);
}

void BM_ClearOnly(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }
}

void BM_Background(benchmark::State& state) {
  if (!ready(state)) return;
  sceneState.settings.crossFade = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    // Keep the fade going so that every iteration draws two quads.
    if (sceneState.settings.crossFade) slideshowState.fade = 10.0f;
    drawInPixelView(drawBackground);
    glFinish();
  }
  sceneState.settings.crossFade = 0;
}

void BM_Character(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    glLoadIdentity();
    updateCamera(characterPosition);
    const Vec4& e = cameraState.eye;
    const Vec4& t = cameraState.target;
    gluLookAt(e.x, -e.y, e.z, t.x, -t.y, t.z, 0, 1, 0);
    drawCharacter();
    glFinish();
  }
}

void BM_Overlay(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    drawInPixelView(drawLogoOverlay);
    glFinish();
  }
}

void BM_SceneStartUp(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    sceneDestroy();
    sceneCreate(WIDTH, HEIGHT);
    glFinish();
    state.PauseTiming();
    // Each start-up builds its textures anew; drop the last ones.
    glDeleteTextures(5, sceneState.sceneryTextures);
    glDeleteTextures(1, &sceneState.characterTexture);
    state.ResumeTiming();
  }
}

// One background picture's texture from its decoded pixels: arg 0 our
// levels handed to GL, arg 1 the GL utility library building them.
void BM_BackgroundMipmaps(benchmark::State& state) {
  if (!ready(state)) return;
  PreparedPicture picture;
  preparePicture(&picture, sceneryBitmapIds[0][0], true);
  if (!picture.loaded) {
    state.SkipWithError("no background picture");
    return;
  }
  const MipmapLevel& top = picture.mipmaps.levels[0];
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      MipmapChain chain;
      buildMipmapChain(&chain, top.pixels, top.width, top.height, 3);
      uploadMipmaps(chain, GL_RGB, GL_RGB);
    } else {
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, top.width, top.height, GL_RGB, GL_UNSIGNED_BYTE, top.pixels.data());
    }
    glFinish();
  }
  glDeleteTextures(1, &name);
}

// Decoding one background picture and building its levels, no GL.
void BM_PreparePicture(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    PreparedPicture picture;
    preparePicture(&picture, sceneryBitmapIds[0][0], true);
    benchmark::DoNotOptimize(picture.mipmaps.levels.data());
  }
}

}  // namespace

BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WholeFrameAtSize)
    ->Args({64, 48})
    ->Args({640, 480})
    ->Args({1280, 720})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Background)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("crossfade")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Character)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Overlay)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BackgroundMipmaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneStartUp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

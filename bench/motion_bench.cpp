// One player tick, and its two heavy parts, on a synthetic clip shaped like
// the shipped data: 43 bones, 51 frames, about 60 % PACKED_KEYS, 15 %
// PACKED_CONST and 25 % PACKED_Z_KEYS, played at fractional frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../tests/motion/fixtures.h"
#include "base/trace.h"
#include "motion/player.h"

namespace {

// Builds one synthetic skeleton and clip on first use and times the clip player on them: whole
// ticks in steady play, whole ticks while blending, then pose sampling and skeleton evaluation
// alone. The benchmarks share that character, while each keeps its own player or pose and its own
// output. The matrix and quaternion stacks are shared state, so every loop that walks the skeleton
// resets both before each pass.
constexpr int BONES = 43;
constexpr int FRAMES = 51;

struct SyntheticCharacter {
  std::vector<BoneRecord> table;
  fixtures::TestClip clip{FRAMES};

  SyntheticCharacter() {
    std::vector<Vec4> offsets;
    // The offsets vary by bone but repeat exactly on every run: bone 8 gets x = 2 * 3 - 4 = 2, y =
    // -12 - 1 = -13 and z = 1.5 * 2 = 3.
    for (int b = 0; b < BONES; ++b) offsets.push_back({2.0f * (b % 5) - 4.0f, -12.0f - b % 7, 1.5f * (b % 3), 1.0f});
    table = fixtures::makeBoneTable(fixtures::shippedShapeParents(), offsets);
    for (int b = 0; b < BONES; ++b) {
      // 26 keyed, 6 constant, 11 z-keyed, spread over the tree
      const int slot = b % 7;
      // Slots 0 to 3 are keyed, 4 is constant, 5 and 6 are z-keyed, and bone 7 starts the round
      // again.
      const ChannelType type = slot < 4 ? PACKED_KEYS : slot == 4 ? PACKED_CONST : PACKED_Z_KEYS;
      std::vector<Quat> q;
      for (int f = 0; f < FRAMES; ++f) {
        // Dividing by FRAMES - 1 brings frame 50 to a full turn, so the last frame matches the
        // first.
        const float phase = 2.0f * float(M_PI) * f / (FRAMES - 1);
        if (type == PACKED_Z_KEYS) {
          const float x = 0.05f, y = -0.03f, z = 0.3f * std::sin(phase + b);
          // w completes a unit quaternion. x and y contribute 0.0034 and z at most 0.09, so the
          // root is taken of at least 0.9066.
          q.push_back({x, y, z, std::sqrt(1.0f - x * x - y * y - z * z)});
        } else {
          q.push_back(fixtures::axisAngle(1.0f, 0.3f * (b % 4), -0.2f, 0.6f * std::sin(phase + 0.5f * b)));
        }
      }
      clip.addRotations(type, q);
    }
    for (int f = 0; f < FRAMES; ++f)
      clip.setRoot(f, 0.5f * std::sin(0.3f * f), 80.0f + 3.0f * std::cos(0.25f * f), 12.0f * f);
  }
};

SyntheticCharacter& character() {
  static SyntheticCharacter c;
  return c;
}

void BM_PlayerTick(benchmark::State& state) {
  setTraceSink(nullptr, nullptr);
  SyntheticCharacter& c = character();
  auto player = std::make_unique<MotionPlayer>();
  resetPlayer(*player);
  player->boneTable = c.table.data();
  startClip(*player, &c.clip.clip(), 200, static_cast<float>(state.range(0)) / 100.0f, 0);
  std::vector<Mat4> out(BONES);
  for (auto _ : state) {
    resetMatrixStack();
    resetQuaternionStack();
    benchmark::DoNotOptimize(tickPlayer(out.data(), *player));
    benchmark::ClobberMemory();
  }
  resetTraceSink();
}
BENCHMARK(BM_PlayerTick)->Arg(37)->Arg(50)->ArgName("speed_percent");

void BM_PlayerTickBlending(benchmark::State& state) {
  // Restarts the clip every 10 ticks so that every tick blends.
  setTraceSink(nullptr, nullptr);
  SyntheticCharacter& c = character();
  auto player = std::make_unique<MotionPlayer>();
  resetPlayer(*player);
  player->boneTable = c.table.data();
  std::vector<Mat4> out(BONES);
  int k = 0;
  for (auto _ : state) {
    // Also starts the clip on the very first pass, since nothing is playing before the loop; the
    // cost of restarting is part of the measured time.
    if (k++ % 10 == 0) startClip(*player, &c.clip.clip(), 0, 0.37f, 10);
    resetMatrixStack();
    resetQuaternionStack();
    benchmark::DoNotOptimize(tickPlayer(out.data(), *player));
    benchmark::ClobberMemory();
  }
  resetTraceSink();
}
BENCHMARK(BM_PlayerTickBlending);

void BM_SamplePose(benchmark::State& state) {
  setTraceSink(nullptr, nullptr);
  SyntheticCharacter& c = character();
  PoseEntry pose[MAX_BONES];
  float frame = 0.0f;
  for (auto _ : state) {
    samplePose(pose, c.clip.clip(), frame, BONES, c.table.data());
    benchmark::DoNotOptimize(pose);
    frame += 0.37f;
    // Wraps before the last frame is reached: 49.95 + 0.37 = 50.32 becomes 0.32.
    if (frame >= FRAMES - 1) frame -= FRAMES - 1;
  }
  resetTraceSink();
}
BENCHMARK(BM_SamplePose);

void BM_EvaluateSkeleton(benchmark::State& state) {
  SyntheticCharacter& c = character();
  PoseEntry pose[MAX_BONES];
  setTraceSink(nullptr, nullptr);
  // Sampled once, outside the loop, so that only the skeleton walk is timed.
  samplePose(pose, c.clip.clip(), 7.37f, BONES, c.table.data());
  resetTraceSink();
  std::vector<Mat4> out(BONES);
  const Vec4 position = {1.0f, -0.8f, 3.0f, 1.0f};
  for (auto _ : state) {
    resetMatrixStack();
    resetQuaternionStack();
    evaluateSkeleton(out.data(), c.table.data(), pose, position);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EvaluateSkeleton);

}  // namespace

// CPU time of the character's per-tick work on the compiled-in data: one
// behaviour tick (player included) and one skinning pass, per character.
// Whatever the catalogue holds is measured; data the player cannot play
// is reported as an error rather than run.
#include <benchmark/benchmark.h>

#include "base/random.h"
#include "base/trace.h"
#include "base/validation.h"
#include "character/behaviour.h"
#include "character/catalogue.h"
#include "character/character_buffers.h"
#include "character/skinning.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"

namespace {

// Refuses a catalogue row that cannot be played, starts the character from a row that can, and
// then times one call per loop. Both benchmarks go through the same start-up, which fills the
// global player, scene state and character buffers that the timed calls read. A refusal sets the
// error on the benchmark state, and the caller returns before its loop. A full run ends by
// releasing the buffers, so the next character starts from its own.
bool playable(const CharacterEntry& row, benchmark::State& state) {
  ValidationMessage why;
  if (!row.boneTable || !row.clips || !validateBoneTable(row.boneTable, &why)) {
    state.SkipWithError(why.text[0] ? why.text : "no skeleton or clips");
    return false;
  }
  const MotionClip* const clips[] = {row.clips->walk, row.clips->run, row.clips->turnAround, row.clips->jump,
                                     row.clips->jumpLand, row.clips->jumpRecover, row.clips->walkSlowing,
                                     row.clips->stopWalk, row.clips->startRun, row.clips->stopRun,
                                     row.clips->turnAroundA, row.clips->turnAroundB, row.clips->stand,
                                     row.clips->idleA, row.clips->idleB};
  // Counted only once the table has passed validation; every clip is then checked against this
  // number.
  const int bones = countBones(row.boneTable);
  for (const MotionClip* clip : clips) {
    // Speed 1.0 must stay below the clip's length.
    if (clip && (!validateClip(*clip, bones, &why) || clip->frameCount < 3)) {
      // A valid clip of two frames is refused as well, and the fixed text covers that case; three
      // frames is the shortest accepted.
      state.SkipWithError(why.text[0] ? why.text : "a clip too short for full speed");
      return false;
    }
  }
  return true;
}

// The scene's start-up for one character, quiet.
bool buildCharacter(int selchara, benchmark::State& state) {
  setTraceSink(nullptr, nullptr);
  if (!playable(characterCatalogue[selchara], state)) return false;
  resetPlayer(motionPlayer);
  // A fixed seed gives every run the same sequence of random choices, so timings can be compared.
  seedRandom(12345);
  sceneState.selchara = selchara;
  sceneState.animationSpeed = 100;  // the most clip changes per tick
  initCharacter(selchara);
  setupCharacterBuffers();
  if (!characterBuffers.matrices) {
    state.SkipWithError("character buffers could not be allocated");
    return false;
  }
  return true;
}

void BM_BehaviourTick(benchmark::State& state) {
  const int selchara = static_cast<int>(state.range(0));
  if (!buildCharacter(selchara, state)) return;
  BehaviourState& b = behaviourState;
  for (auto _ : state) {
    // The returned state goes into the next iteration, so the loop plays on through the behaviour
    // instead of repeating one tick.
    b.state = tickBehaviour(characterPosition, characterBuffers.matrices, b.state, b.pendingState, b.loopState,
                            b.turnRate);
    benchmark::DoNotOptimize(characterPosition);
  }
  state.SetLabel(selchara == 1 ? "boy" : "girl");
  state.counters["bones"] = countBones(motionPlayer.boneTable);
  releaseCharacterBuffers();
  resetTraceSink();
}
BENCHMARK(BM_BehaviourTick)->Arg(1)->Arg(2);

void BM_Skinning(benchmark::State& state) {
  const int selchara = static_cast<int>(state.range(0));
  if (!buildCharacter(selchara, state)) return;
  const CharacterEntry& row = characterCatalogue[selchara];
  int64_t influences = 0;
  for (int i = 0; i < row.boneCount; ++i) {
    // The list ends at an entry whose vertex is -1. The test looks one entry ahead, so the first
    // is counted untested: vertices 4, 9, -1 count as two.
    for (const SkinInfluence* r = row.skinTable[i].influences;; ++r) {
      ++influences;
      if (r[1].vertex == -1) break;
    }
  }
  for (auto _ : state) {
    skinVertices(characterBuffers.vertices, characterBuffers.matrices, row);
    benchmark::ClobberMemory();
  }
  state.SetLabel(selchara == 1 ? "boy" : "girl");
  state.counters["vertices"] = row.vertexCount;
  state.counters["influences"] = static_cast<double>(influences);
  // Makes the reported rate influences per second, which compares characters of different size.
  state.SetItemsProcessed(state.iterations() * influences);
  releaseCharacterBuffers();
  resetTraceSink();
}
BENCHMARK(BM_Skinning)->Arg(1)->Arg(2);

}  // namespace

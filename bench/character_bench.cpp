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

bool playable(const CharacterEntry& row, benchmark::State& state) {
  ValidationMessage why;
  if (!row.boneTable || !row.clips || !validateBoneTable(row.boneTable, &why)) {
    state.SkipWithError(why.text[0] ? why.text : "no skeleton or clips");
    return false;
  }
  const int bones = countBones(row.boneTable);
  for (const ClipRoleField& f : CLIP_ROLE_FIELDS) {
    const MotionClip* clip = (*row.clips).*f.field;
    // Speed 1.0 must stay below the clip's length.
    if (clip && (!validateClip(*clip, bones, &why) || clip->frameCount < 3)) {
      state.SkipWithError(why.text[0] ? why.text : "a clip too short for full speed");
      return false;
    }
  }
  return true;
}

// The scene's start-up for one character, quiet.
bool buildCharacter(int character, benchmark::State& state) {
  setTraceSink(nullptr, nullptr);
  if (!playable(characterCatalogue[character], state)) return false;
  resetPlayer(motionPlayer);
  seedRandom(12345);
  sceneState.settings.characterType = character;
  sceneState.settings.animationSpeed = 100;  // the most clip changes per tick
  initCharacter(character);
  setupCharacterBuffers();
  if (!characterBuffers.matrices) {
    state.SkipWithError("character buffers could not be allocated");
    return false;
  }
  return true;
}

void BM_BehaviourTick(benchmark::State& state) {
  const int character = static_cast<int>(state.range(0));
  if (!buildCharacter(character, state)) return;
  BehaviourState& b = behaviourState;
  for (auto _ : state) {
    b.state =
        tickBehaviour(characterPosition, characterBuffers.matrices, b.state, b.pendingState, b.loopState, b.turnRate);
    benchmark::DoNotOptimize(characterPosition);
  }
  state.SetLabel(character == CHARACTER_BOY ? "boy" : "girl");
  state.counters["bones"] = countBones(motionPlayer.boneTable);
  releaseCharacterBuffers();
  resetTraceSink();
}
BENCHMARK(BM_BehaviourTick)->Arg(1)->Arg(2);

void BM_Skinning(benchmark::State& state) {
  const int character = static_cast<int>(state.range(0));
  if (!buildCharacter(character, state)) return;
  const CharacterEntry& row = characterCatalogue[character];
  int64_t influences = 0;
  for (int i = 0; i < row.boneCount; ++i) {
    for (const SkinInfluence* r = row.skinTable[i].influences;; ++r) {
      ++influences;
      if (r[1].vertex == -1) break;
    }
  }
  for (auto _ : state) {
    skinVertices(characterBuffers.vertices, characterBuffers.matrices, row);
    benchmark::ClobberMemory();
  }
  state.SetLabel(character == CHARACTER_BOY ? "boy" : "girl");
  state.counters["vertices"] = row.vertexCount;
  state.counters["influences"] = static_cast<double>(influences);
  state.SetItemsProcessed(state.iterations() * influences);
  releaseCharacterBuffers();
  resetTraceSink();
}
BENCHMARK(BM_Skinning)->Arg(1)->Arg(2);

}  // namespace

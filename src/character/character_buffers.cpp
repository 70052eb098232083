#include "character/character_buffers.h"

#include <cstdlib>

#include "base/trace.h"
#include "character/behaviour.h"
#include "character/catalogue.h"
#include "character/skinning.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"

CharacterBuffers characterBuffers;

namespace {

void* allocateWithMalloc(size_t bytes) { return std::malloc(bytes); }

CharacterAllocator allocate = allocateWithMalloc;
CharacterMeshDrawer meshDrawer = nullptr;

}  // namespace

void setCharacterAllocator(CharacterAllocator allocator) { allocate = allocator ? allocator : allocateWithMalloc; }

void setCharacterMeshDrawer(CharacterMeshDrawer draw) { meshDrawer = draw; }

// Memory goes back through std::free even after setCharacterAllocator, so a replacement allocator
// must return blocks that std::free accepts. Pointers and counts are cleared together, which makes
// a second call free only nulls.
void releaseCharacterBuffers() {
  CharacterBuffers& b = characterBuffers;
  std::free(b.vertices);
  b.vertices = nullptr;
  b.vertexCount = 0;
  std::free(b.matrices);
  b.matrices = nullptr;
  b.boneCount = 0;
  b.matrixCount = 0;
  releaseStripArrays(&b.strips);
}

void setupCharacterBuffers() {
  releaseCharacterBuffers();
  CharacterBuffers& b = characterBuffers;
  const int32_t type = sceneState.settings.characterType;
  const int32_t character = (type >= CHARACTER_NONE && type < CHARACTER_COUNT) ? type : CHARACTER_NONE;
  const CharacterEntry& row = behaviourCharacters()[character];
  b.character = character;

  // The first behaviour tick evaluates the skeleton the player was given,
  // which for no character is the boy's: room for all of its bones.
  int32_t matrixCount = row.boneCount;
  if (motionPlayer.boneTable) {
    const int32_t skeletonBones = countBones(motionPlayer.boneTable);
    if (skeletonBones > matrixCount) matrixCount = skeletonBones;
  }

  Vec4* vertices = nullptr;
  Mat4* matrices = nullptr;
  if (row.vertexCount >= 0 && row.boneCount >= 0) {
    // Never a zero-byte request: null must mean the allocation failed.
    vertices =
        static_cast<Vec4*>(allocate(sizeof(Vec4) * static_cast<size_t>(row.vertexCount > 0 ? row.vertexCount : 1)));
  }
  if (vertices) {
    b.vertices = vertices;
    b.vertexCount = row.vertexCount;
    trace("selchara:%d   alloc %d vertex buffer\n", character, b.vertexCount);
    for (int32_t i = 0; i < b.vertexCount; ++i) vec4Origin(b.vertices[i]);
    matrices = static_cast<Mat4*>(allocate(sizeof(Mat4) * static_cast<size_t>(matrixCount > 0 ? matrixCount : 1)));
  }
  if (matrices) {
    b.matrices = matrices;
    b.boneCount = row.boneCount;
    b.matrixCount = matrixCount;
    trace("alloc %d matrix for animation\n", b.boneCount);
    for (int32_t i = 0; i < matrixCount; ++i) mat4Identity(b.matrices[i]);
  }
  if (!matrices || !buildStripArrays(&b.strips, row, allocate)) {
    // All or nothing: drawing through half a set-up would write through null.
    releaseCharacterBuffers();
  }

  resetBehaviour(behaviourState);
  if (b.matrices) {
    behaviourState.state =
        tickBehaviour(characterPosition, b.matrices, 0, behaviourState.pendingState, behaviourState.loopState, 128);
  }
}

void drawCharacter() {
  if (stepCharacter()) drawSkinnedCharacter();
}

bool stepCharacter() {
  CharacterBuffers& b = characterBuffers;
  if (!b.vertices || !b.matrices) return false;
  // The row the buffers were sized for, whatever the settings say now.
  const CharacterEntry& row = behaviourCharacters()[b.character];
  BehaviourState& s = behaviourState;
  s.state = tickBehaviour(characterPosition, b.matrices, s.state, s.pendingState, s.loopState, s.turnRate);
  skinVertices(b.vertices, b.matrices, row);
  if (!meshDrawer) fillStripPositions(&b.strips, b.vertices);
  return true;
}

void drawSkinnedCharacter() {
  CharacterBuffers& b = characterBuffers;
  if (!b.vertices || !b.matrices) return;
  const CharacterEntry& row = behaviourCharacters()[b.character];
  if (meshDrawer) {
    meshDrawer(b.vertices, row, sceneState.characterGrey, sceneState.characterTexture);
  } else {
    drawFilledCharacterMesh(b.strips, sceneState.characterGrey, sceneState.characterTexture);
  }
}

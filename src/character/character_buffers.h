#pragma once
// The character's two run-time buffers: one skinned vertex per mesh vertex
// and one world matrix per bone, allocated once when the scene is built.
#include <cstddef>
#include <cstdint>

#include "motion/math.h"

using VertexBuffer = Vec4*;
using BoneMatrices = Mat4*;

struct CharacterBuffers {
  VertexBuffer vertices;
  int32_t vertexCount;
  BoneMatrices matrices;
  int32_t boneCount;
  // Entries of matrices: the catalogue's boneCount, or more when the
  // skeleton the behaviour drives has more bones (none selected plays the
  // boy's skeleton over a row without bones).
  int32_t matrixCount;
  // The selchara the buffers were sized for; drawing reads that row alone.
  int32_t selchara;
};

extern CharacterBuffers characterBuffers;

// Sizes both buffers for sceneState.selchara, starts the behaviour and makes
// its first tick. Releases buffers of an earlier set-up first. When an
// allocation fails both buffers stay empty and drawCharacter does nothing.
void setupCharacterBuffers();
// One behaviour tick, skinning and both drawing passes.
void drawCharacter();
// Frees the vertices, then the matrices. Safe to call again.
void releaseCharacterBuffers();

// Where the buffers' memory comes from (malloc unless a test needs a
// failing allocation); null puts malloc back.
using CharacterAllocator = void* (*)(size_t bytes);
void setCharacterAllocator(CharacterAllocator allocate);

#pragma once
// The character's two run-time buffers: one skinned vertex per mesh vertex
// and one world matrix per bone, allocated once when the scene is built,
// with the strips laid out for drawing.
#include <cstddef>
#include <cstdint>

#include "character/skinning.h"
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
  // The character the buffers were sized for; drawing reads that row alone.
  int32_t character;
  StripArrays strips;  // that row's strips
};

extern CharacterBuffers characterBuffers;

// Sizes both buffers and the strip arrays for the character in force, starts
// the behaviour and makes its first tick. Releases buffers of an earlier
// set-up first. When an allocation fails all stay empty and drawCharacter
// does nothing.
void setupCharacterBuffers();
// One behaviour tick, skinning and both drawing passes.
void drawCharacter();
// drawCharacter in two halves: the behaviour tick and skinning (false, and
// nothing done, without buffers), then the passes over what was skinned,
// which may be drawn more than once.
bool stepCharacter();
void drawSkinnedCharacter();
// Frees the vertices, then the matrices, then the strip arrays. Safe to
// call again.
void releaseCharacterBuffers();

// Where the buffers' memory comes from (malloc unless a test needs a
// failing allocation); null puts malloc back.
using CharacterAllocator = void* (*)(size_t bytes);
void setCharacterAllocator(CharacterAllocator allocate);

// What draws the skinned mesh in drawCharacter: null is drawCharacterMesh
// over the strip arrays; a test puts another drawing of the same frame here
// to compare with.
using CharacterMeshDrawer = void (*)(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture);
void setCharacterMeshDrawer(CharacterMeshDrawer draw);

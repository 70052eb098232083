#pragma once
// Skinning on the processor and the two strip passes that draw the
// character: opaque strips with depth writes, then alpha-blended cards.
#include <cstddef>
#include <cstdint>

#include "character/catalogue.h"
#include "motion/math.h"

// Rebuilds entry.vertexCount vertices from the skin table and one world
// matrix per bone: each vertex is the weighted sum of its bone-space
// offsets (data units) carried through its bones' matrices.
void skinVertices(Vec4* vertices, const Mat4* matrices, const CharacterEntry& entry);

// One character's strips as OpenGL 1.1 vertex arrays, built once. Each
// pass is one triangle list holding its strips' triangles in list order,
// each with its vertices in the order a triangle strip hands them to the
// rasteriser, so the arrays draw exactly the triangles the strips would. A
// strip belongs to the opaque pass when its first texture coordinate has
// u <= passThreshold, else to the blended pass. The opaque triangles index
// the mesh vertices themselves, so a vertex that several strips share is
// transformed once; every blended strip vertex has a slot of its own after
// them, for its texture coordinate.
struct StripArrays {
  void* block;  // the one allocation behind the arrays below
  int32_t vertexCount;
  int32_t cardSlotCount;  // blended strip vertices, at vertexCount onwards
  int32_t* cardSlotVertex;
  float* positions;   // 3 per vertex and card slot: y negated, set by fillStripPositions
  float* texCoords;   // 2 per vertex and card slot; the card slots' set
  uint32_t* indices;  // the opaque pass's triangles, then the blended pass's
  int32_t opaqueIndexCount, blendedIndexCount;
  int32_t opaqueStripCount, blendedStripCount;
  // The last blended strip vertex's coordinate: strips drawn one vertex at
  // a time leave it current, and the opaque pass of the next frame draws
  // with whatever coordinate is current.
  TexCoord lastBlendedUv;
};

using StripAllocator = void* (*)(size_t bytes);
// Lays out entry's strips; false when the allocation fails, leaving the
// arrays empty. A mesh without strips allocates nothing. Memory comes from
// allocate and goes back with std::free.
bool buildStripArrays(StripArrays* arrays, const CharacterEntry& entry, StripAllocator allocate);
void releaseStripArrays(StripArrays* arrays);
// Copies this frame's vertices into the arrays; engine y points down.
void fillStripPositions(StripArrays* arrays, const Vec4* vertices);

// The opaque strips in colour (grey, grey, grey, 1), without texture
// coordinates; the blended strips the same with their coordinates. Both
// leave the colour and texture coordinate current that drawing the strips
// vertex by vertex would.
void drawOpaquePass(const StripArrays& arrays, float grey);
void drawBlendedPass(const StripArrays& arrays, float grey);

// Fills the positions, binds texture, draws the opaque pass with depth
// writes, then the blended pass with alpha blending and without depth
// writes. Leaves texturing on, blending off, depth writes on.
void drawCharacterMesh(StripArrays* arrays, const Vec4* vertices, float grey, unsigned texture);
// The same over positions fillStripPositions has already filled.
void drawFilledCharacterMesh(const StripArrays& arrays, float grey, unsigned texture);
// The same for a mesh drawn now and then (previews): lays the arrays out
// for this one draw.
void drawCharacterMesh(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture);

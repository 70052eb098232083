#pragma once
// Skinning on the processor and the two strip passes that draw the
// character: opaque strips with depth writes, then alpha-blended cards.
#include "character/catalogue.h"
#include "motion/math.h"

// Rebuilds entry.vertexCount vertices from the skin table and one world
// matrix per bone: each vertex is the weighted sum of its bone-space
// offsets (data units) carried through its bones' matrices.
void skinVertices(Vec4* vertices, const Mat4* matrices, const CharacterEntry& entry);

// Strips of list whose first texture coordinate has u <= passThreshold,
// in colour (grey, grey, grey, 1), without texture coordinates.
void drawOpaquePass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold, float grey);
// The other strips, with texture coordinates.
void drawBlendedPass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold,
                     float grey);

// Binds texture, draws every strip list's opaque pass with depth writes,
// then every blended pass with alpha blending and without depth writes.
// Leaves texturing on, blending off, depth writes on.
void drawCharacterMesh(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture);

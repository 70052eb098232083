#include "character/skinning.h"

#include "base/gl.h"

#include <cstdlib>

void skinVertices(Vec4* vertices, const Mat4* matrices, const CharacterEntry& entry) {
  for (int v = 0; v < entry.vertexCount; ++v) vec4Origin(vertices[v]);
  for (int i = 0; i < entry.boneCount; ++i) {
    const SkinTableEntry& e = entry.skinTable[i];
    const Mat4& m = matrices[e.bone];
    const SkinInfluence* r = e.influences;
    // Written out here, with the operations of vec3Scale, mat4TransformPoint,
    // vec3Scale and vec3Add in their order, so that the compiler keeps the
    // matrix in registers; the results are those of the four calls.
    do {
      const float x = r->offset.x * 0.01f, y = r->offset.y * 0.01f, z = r->offset.z * 0.01f, w = r->offset.w;
      const float px = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0];
      const float py = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1];
      const float pz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2];
      Vec4& out = vertices[r->vertex];
      out.x = out.x + px * r->weight;
      out.y = out.y + py * r->weight;
      out.z = out.z + pz * r->weight;
      ++r;
      // The first record is applied before the end is looked for: every
      // list in the data holds at least one influence.
    } while (r->vertex != -1);
  }
}

namespace {

// Calls visit(strip, n, blended) for every strip of every list in drawing
// order, strip pointing at its first vertex entry.
template <typename Visit>
void forEachStrip(const CharacterEntry& entry, Visit visit) {
  for (int g = 0; g < entry.stripListCount; ++g) {
    const StripEntry* list = entry.stripLists[g];
    for (;;) {
      const int n = stripCount(*list++);
      if (n == 0) break;
      visit(list, n, entry.uvs[stripUv(list[0])].u > entry.passThreshold);
      list += n;
    }
  }
}

int32_t triangleIndexCount(int n) { return n >= 3 ? 3 * (n - 2) : 0; }

// The triangles of a strip of n vertices whose i-th vertex is index(i), as
// the strip gives them to the rasteriser with the last vertex as the
// provoking one: every other triangle has its first two vertices swapped,
// keeping the strip's turning sense.
template <typename Index>
uint32_t* appendStripTriangles(uint32_t* out, int n, Index index) {
  for (int t = 0; t + 2 < n; ++t) {
    const int odd = t & 1;
    *out++ = index(t + odd);
    *out++ = index(t + 1 - odd);
    *out++ = index(t + 2);
  }
  return out;
}

void drawPass(const StripArrays& a, float grey, bool blended) {
  if ((blended ? a.blendedStripCount : a.opaqueStripCount) == 0) return;
  glColor4f(grey, grey, grey, 1.0f);
  glVertexPointer(3, GL_FLOAT, 0, a.positions);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (blended) {
    glTexCoordPointer(2, GL_FLOAT, 0, a.texCoords);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  const GLsizei count = blended ? a.blendedIndexCount : a.opaqueIndexCount;
  const uint32_t* first = blended ? a.indices + a.opaqueIndexCount : a.indices;
  if (count > 0) glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first);
  if (blended) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Drawn from an array the coordinate is left undefined; strips drawn
    // vertex by vertex leave their last one, which the next opaque pass uses.
    glTexCoord2f(a.lastBlendedUv.u, a.lastBlendedUv.v);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

bool buildStripArrays(StripArrays* arrays, const CharacterEntry& entry, StripAllocator allocate) {
  StripArrays a = {};
  forEachStrip(entry, [&](const StripEntry*, int n, bool blended) {
    if (blended) {
      a.cardSlotCount += n;
      a.blendedIndexCount += triangleIndexCount(n);
      ++a.blendedStripCount;
    } else {
      a.opaqueIndexCount += triangleIndexCount(n);
      ++a.opaqueStripCount;
    }
  });
  *arrays = StripArrays{};
  if (a.opaqueStripCount + a.blendedStripCount == 0 || entry.vertexCount < 0) return true;

  a.vertexCount = entry.vertexCount;
  const size_t points = static_cast<size_t>(a.vertexCount) + static_cast<size_t>(a.cardSlotCount);
  const size_t indexCount = static_cast<size_t>(a.opaqueIndexCount) + static_cast<size_t>(a.blendedIndexCount);
  const size_t bytes = static_cast<size_t>(a.cardSlotCount) * sizeof(int32_t) + points * 5 * sizeof(float) +
                       indexCount * sizeof(uint32_t);
  a.block = allocate(bytes);
  if (!a.block) return false;
  a.cardSlotVertex = static_cast<int32_t*>(a.block);
  a.positions = reinterpret_cast<float*>(a.cardSlotVertex + a.cardSlotCount);
  a.texCoords = a.positions + 3 * points;
  a.indices = reinterpret_cast<uint32_t*>(a.texCoords + 2 * points);
  for (size_t i = 0; i < 3 * points; ++i) a.positions[i] = 0.0f;
  for (size_t i = 0; i < 2 * points; ++i) a.texCoords[i] = 0.0f;

  uint32_t* opaque = a.indices;
  uint32_t* cards = a.indices + a.opaqueIndexCount;
  int32_t slot = 0;
  forEachStrip(entry, [&](const StripEntry* strip, int n, bool blended) {
    if (!blended) {
      opaque = appendStripTriangles(opaque, n, [&](int i) { return static_cast<uint32_t>(stripVertex(strip[i])); });
      return;
    }
    const uint32_t first = static_cast<uint32_t>(a.vertexCount + slot);
    cards = appendStripTriangles(cards, n, [&](int i) { return first + static_cast<uint32_t>(i); });
    for (int i = 0; i < n; ++i, ++slot) {
      const TexCoord& t = entry.uvs[stripUv(strip[i])];
      a.cardSlotVertex[slot] = stripVertex(strip[i]);
      a.texCoords[2 * (a.vertexCount + slot)] = t.u;
      a.texCoords[2 * (a.vertexCount + slot) + 1] = t.v;
      a.lastBlendedUv = t;
    }
  });
  *arrays = a;
  return true;
}

void releaseStripArrays(StripArrays* arrays) {
  std::free(arrays->block);
  *arrays = StripArrays{};
}

void fillStripPositions(StripArrays* arrays, const Vec4* vertices) {
  float* out = arrays->positions;
  for (int32_t v = 0; v < arrays->vertexCount; ++v, out += 3) {
    out[0] = vertices[v].x;
    out[1] = -vertices[v].y;
    out[2] = vertices[v].z;
  }
  for (int32_t s = 0; s < arrays->cardSlotCount; ++s, out += 3) {
    const float* p = arrays->positions + 3 * arrays->cardSlotVertex[s];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
}

void drawOpaquePass(const StripArrays& arrays, float grey) { drawPass(arrays, grey, false); }

void drawBlendedPass(const StripArrays& arrays, float grey) { drawPass(arrays, grey, true); }

void drawCharacterMesh(StripArrays* arrays, const Vec4* vertices, float grey, unsigned texture) {
  fillStripPositions(arrays, vertices);
  drawFilledCharacterMesh(*arrays, grey, texture);
}

void drawFilledCharacterMesh(const StripArrays& arrays, float grey, unsigned texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  drawOpaquePass(arrays, grey);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawBlendedPass(arrays, grey);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void drawCharacterMesh(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture) {
  StripArrays arrays;
  if (!buildStripArrays(&arrays, entry, std::malloc)) return;
  drawCharacterMesh(&arrays, vertices, grey, texture);
  releaseStripArrays(&arrays);
}

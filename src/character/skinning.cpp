#include "character/skinning.h"

#include "base/gl.h"

void skinVertices(Vec4* vertices, const Mat4* matrices, const CharacterEntry& entry) {
  for (int v = 0; v < entry.vertexCount; ++v) vec4Origin(vertices[v]);
  for (int i = 0; i < entry.boneCount; ++i) {
    const SkinTableEntry& e = entry.skinTable[i];
    const Mat4& m = matrices[e.bone];
    const SkinInfluence* r = e.influences;
    // The first record is applied before the end is looked for: every list
    // in the data holds at least one influence.
    do {
      Vec4 t;
      vec3Scale(t, r->offset, 0.01f);
      mat4TransformPoint(t, m, t);
      vec3Scale(t, t, r->weight);
      vec3Add(vertices[r->vertex], vertices[r->vertex], t);
      ++r;
    } while (r->vertex != -1);
  }
}

namespace {

// Walks one strip list and draws the strips of one pass.
void drawPass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold, float grey,
              bool blended) {
  for (;;) {
    const int n = stripCount(*list++);
    if (n == 0) return;
    const bool above = uvs[stripUv(list[0])].u > passThreshold;
    if (above == blended) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int i = 0; i < n; ++i) {
        const Vec4& p = vertices[stripVertex(list[i])];
        glColor4f(grey, grey, grey, 1.0f);
        if (blended) {
          const TexCoord& t = uvs[stripUv(list[i])];
          glTexCoord2f(t.u, t.v);
        }
        // Engine y points down.
        glVertex3f(p.x, -p.y, p.z);
      }
      glEnd();
    }
    list += n;
  }
}

}  // namespace

void drawOpaquePass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold,
                    float grey) {
  drawPass(vertices, uvs, list, passThreshold, grey, false);
}

void drawBlendedPass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold,
                     float grey) {
  drawPass(vertices, uvs, list, passThreshold, grey, true);
}

void drawCharacterMesh(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  for (int g = 0; g < entry.stripListCount; ++g)
    drawOpaquePass(vertices, entry.uvs, entry.stripLists[g], entry.passThreshold, grey);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int g = 0; g < entry.stripListCount; ++g)
    drawBlendedPass(vertices, entry.uvs, entry.stripLists[g], entry.passThreshold, grey);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

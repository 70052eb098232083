/*
 * Draws a mesh directly from its strip lists, walking every list twice: the opaque strips with
 * depth writes on, then the blended ones with depth writes off, so that a card never changes the
 * depth the opaque pass left.
 */
#include "character/immediate_mesh.h"

#include "base/gl.h"

namespace {

// Walks one strip list and draws the strips of one pass.
void drawListPass(const Vec4* vertices, const TexCoord* uvs, const StripEntry* list, float passThreshold, float grey,
                  bool blended) {
  for (;;) {
    const int n = stripCount(*list++);
    if (n == 0) return;
    // The first vertex decides for the whole strip, and equality counts as opaque: with a
    // threshold of 0.5, u = 0.5 is opaque and 0.6 blended.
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
        glVertex3f(p.x, -p.y, p.z);
      }
      glEnd();
    }
    // Strips of the other pass are stepped over too, so that list lands on the next header.
    list += n;
  }
}

}  // namespace

void drawCharacterMeshImmediate(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  for (int g = 0; g < entry.stripListCount; ++g)
    drawListPass(vertices, entry.uvs, entry.stripLists[g], entry.passThreshold, grey, false);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int g = 0; g < entry.stripListCount; ++g)
    drawListPass(vertices, entry.uvs, entry.stripLists[g], entry.passThreshold, grey, true);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

#include "platform/x11/fps_overlay.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>

namespace {

constexpr int FIRST_CHAR = 32;
constexpr int CHAR_COUNT = 95;
constexpr int MARGIN = 10;

// Larger first; the X server always has "fixed".
const char* const FONT_NAMES[] = {
    "-*-helvetica-bold-r-normal-*-*-180-*-*-*-*-iso8859-1",
    "10x20",
    "9x15bold",
    "fixed",
};

void drawLine(int x, int y, const char* text) {
  glRasterPos2i(x, y);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

}  // namespace

bool openFpsOverlay(FpsOverlay* overlay, Display* display) {
  for (const char* name : FONT_NAMES) {
    overlay->font = XLoadQueryFont(display, name);
    if (overlay->font) break;
  }
  if (!overlay->font) return false;
  overlay->listBase = glGenLists(CHAR_COUNT);
  glXUseXFont(overlay->font->fid, FIRST_CHAR, CHAR_COUNT, static_cast<int>(overlay->listBase));
  overlay->ready = overlay->listBase != 0;
  return overlay->ready;
}

void drawFpsOverlay(const FpsOverlay& overlay, int width, int height, const char* const* lines, int count) {
  if (!overlay.ready) return;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIST_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glListBase(overlay.listBase - FIRST_CHAR);

  int lineHeight = overlay.font->ascent + overlay.font->descent;
  for (int i = 0; i < count; ++i) {
    // Bottom line last, counted from the lower edge.
    int y = MARGIN + overlay.font->descent + (count - 1 - i) * lineHeight;
    glColor3f(0.0f, 0.0f, 0.0f);
    drawLine(MARGIN + 1, y - 1, lines[i]);
    glColor3f(1.0f, 1.0f, 0.0f);
    drawLine(MARGIN, y, lines[i]);
  }

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();  // restores the matrix mode, which the scene keeps at GL_MODELVIEW
}

void closeFpsOverlay(FpsOverlay* overlay, Display* display) {
  if (overlay->listBase) glDeleteLists(overlay->listBase, CHAR_COUNT);
  if (overlay->font) XFreeFont(display, overlay->font);
  *overlay = FpsOverlay{};
}

#include "platform/x11/fps_overlay.h"

#include <GL/gl.h>

#include <cstring>

namespace {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
// One empty font column separates neighbouring characters.
constexpr int ADVANCE = GLYPH_WIDTH + 1;
constexpr int LINE_HEIGHT = GLYPH_HEIGHT + 3;
constexpr int MARGIN = 4;  // in font pixels

struct Glyph {
  char c;
  const char* rows[GLYPH_HEIGHT];  // top row first, '#' is set
};

// What formatFpsLines writes, and nothing more.
const Glyph GLYPHS[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Null for a character outside the table; drawText then leaves a gap of one advance.
const Glyph* glyphFor(char c) {
  for (const Glyph& g : GLYPHS) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// One line with its lower left corner at (x, y), in window pixels.
void drawText(const char* text, int x, int y, int scale) {
  glBegin(GL_QUADS);
  for (const char* c = text; *c; ++c, x += ADVANCE * scale) {
    const Glyph* g = glyphFor(*c);
    if (!g) continue;
    for (int row = 0; row < GLYPH_HEIGHT; ++row) {
      // Rows are stored top first but y grows upwards: row 0 ends 7 font pixels above y, and row 6
      // ends one above it.
      int top = y + (GLYPH_HEIGHT - row) * scale;
      for (int col = 0; col < GLYPH_WIDTH; ++col) {
        if (g->rows[row][col] != '#') continue;
        int left = x + col * scale;
        glVertex2i(left, top - scale);
        glVertex2i(left + scale, top - scale);
        glVertex2i(left + scale, top);
        glVertex2i(left, top);
      }
    }
  }
  glEnd();
}

}  // namespace

bool overlayHasGlyph(char c) { return glyphFor(c) != nullptr; }

PixelRect drawFpsOverlay(int width, int height, const char* const* lines, int count) {
  // Two font pixels per screen pixel on a 720-line window, three on 1080.
  int scale = height / 360 > 1 ? height / 360 : 1;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  PixelRect drawn = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    int x = MARGIN * scale;
    int y = (MARGIN + (count - 1 - i) * LINE_HEIGHT) * scale;
    // The text and its shadow, a pixel beyond the shadow's offset.
    const int length = static_cast<int>(std::strlen(lines[i]));
    const PixelRect line = {x - 1, y - scale - 1, x + (length * ADVANCE + 1) * scale + 1, y + GLYPH_HEIGHT * scale + 1};
    drawn = isEmptyRect(drawn) ? line : unionRect(drawn, line);
    // A shadow keeps the text readable on the light backgrounds.
    glColor3f(0.0f, 0.0f, 0.0f);
    drawText(lines[i], x + scale, y - scale, scale);
    glColor3f(1.0f, 1.0f, 0.0f);
    drawText(lines[i], x, y, scale);
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();  // the matrix mode too, which the scene keeps at GL_MODELVIEW
  return clipRect(drawn, width, height);
}

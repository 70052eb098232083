#include "sheet_cell.h"

#include <GL/gl.h>

void beginSheetCell(int width, int height, float grey, const std::function<void()>& project) {
  glViewport(0, 0, width, height);
  glClearColor(grey, grey, grey, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  project();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

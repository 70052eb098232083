#pragma once
// One cell of a sheet: drawn in the bottom-left corner of the offscreen
// surface, read back and laid on the sheet.
#include <functional>

// Viewport width x height at the origin, cleared to grey, depth test with
// GL_LEQUAL, smooth shading; the projection matrix set by project (from the
// identity), the modelview left as the identity for the camera.
void beginSheetCell(int width, int height, float grey, const std::function<void()>& project);

// The one OpenGL 1.1 entry the saver uses that emscripten's legacy GL
// emulation cannot be given from gl_shim.js: the emulation sets up its own
// glTexEnvf when it starts, and that one takes no texture environment mode
// (only glTexEnvi does). A definition here keeps the program from importing
// the emulation's.
#include "base/gl.h"

// In gl_shim.js.
extern "C" void orvae_tex_envf(GLenum target, GLenum pname, GLfloat param);

extern "C" void glTexEnvf(GLenum target, GLenum pname, GLfloat param) { orvae_tex_envf(target, pname, param); }

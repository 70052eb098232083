# OpenGL for the page: the browser's WebGL through emscripten's legacy GL
# emulation, which comes with the linker, and our own additions to it
# (orvae_web_gl, declared in src/platform/web, with GLU's mipmap builder). Emscripten's own find module
# reports success but names no targets, which the runtime links against.
set(OPENGL_FOUND TRUE)
set(OpenGL_FOUND TRUE)
set(OpenGL_OpenGL_FOUND TRUE)
set(OPENGL_GLU_FOUND TRUE)
set(OPENGL_INCLUDE_DIR "${EMSCRIPTEN_ROOT_PATH}/system/include")
if(NOT TARGET OpenGL::GL)
  add_library(OpenGL::GL INTERFACE IMPORTED)
  # Resolved when the build is generated, after src/platform/web declared it.
  set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES orvae_web_gl)
endif()
if(NOT TARGET OpenGL::GLU)
  add_library(OpenGL::GLU INTERFACE IMPORTED)
  set_target_properties(OpenGL::GLU PROPERTIES INTERFACE_LINK_LIBRARIES OpenGL::GL)
endif()

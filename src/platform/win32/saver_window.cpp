// The saver window's own procedure: a WGL context on the window, the scene
// built once at creation, one frame per 20 ms timer tick, teardown.
#include "platform/win32/screensaver.h"

#include <cstdint>
#include <cstdlib>

#include "shell/canvas.h"
#include "shell/scene.h"

namespace {

constexpr UINT_PTR FRAME_TIMER = 100;
constexpr UINT FRAME_PERIOD_MS = 20;

// Held from creation to destruction; the device context is the window's
// own (its class has CS_OWNDC) and is never released.
HDC deviceContext = nullptr;
HGLRC renderingContext = nullptr;

// Double-buffered RGBA with 32 colour and 16 depth bits; no alpha,
// accumulation, stencil or auxiliary buffers.
PIXELFORMATDESCRIPTOR saverPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor the system expects");

// An entry point of the context's driver; some drivers answer 1, 2, 3 or
// -1 instead of null for one they lack.
void* wglFunction(const char* name) {
  PROC found = wglGetProcAddress(name);
  const intptr_t value = reinterpret_cast<intptr_t>(found);
  if (value >= -1 && value <= 3) return nullptr;
  return reinterpret_cast<void*>(found);
}

void createSaver(HWND window) {
  deviceContext = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd = saverPixelFormat();
  int format = ChoosePixelFormat(deviceContext, &pfd);
#ifdef ORVAE_NO_PIXEL_FORMAT
  // Test build: a display that offers no format of the table.
  format = 0;
#endif
  // Nothing can be drawn without it; the process ends through the normal
  // exit so that its handlers run.
  if (format == 0) std::exit(1);
  if (!SetPixelFormat(deviceContext, format, &pfd)) std::exit(1);
  renderingContext = wglCreateContext(deviceContext);
  wglMakeCurrent(deviceContext, renderingContext);

  // Framebuffer objects where the driver has them; the system's own
  // OpenGL 1.1 renderer has none and redraws every frame whole.
  useCanvas(wglFunction);

  RECT r = {};
  GetWindowRect(window, &r);
  // Loads and applies the settings before the scene is built for them.
  sceneCreate(r.right - r.left, r.bottom - r.top);
  SetTimer(window, FRAME_TIMER, FRAME_PERIOD_MS, nullptr);
}

void destroySaver(HWND window) {
  KillTimer(window, FRAME_TIMER);
  sceneDestroy();
  wglMakeCurrent(nullptr, nullptr);
  // The textures end with the context.
  if (renderingContext) wglDeleteContext(renderingContext);
  renderingContext = nullptr;
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      createSaver(window);
      return 0;
    case WM_TIMER:
      sceneTick();
      SwapBuffers(deviceContext);
      return 0;
    case WM_DESTROY:
      destroySaver(window);
      return 0;
    default:
      return DefScreenSaverProc(window, message, wParam, lParam);
  }
}

BOOL WINAPI RegisterDialogClasses(HANDLE) {
  // The dialog uses standard controls only.
  return TRUE;
}

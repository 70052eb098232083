#include "platform/x11/present.h"

#include "base/text.h"
#include "shell/canvas.h"

namespace {

bool screenOffers(Display* display, int screen, const char* name) {
  const char* all = glXQueryExtensionsString(display, screen);
  return all && listNames(all, name);
}

void copyRect(const FramePresenter& p, Display* display, Window window, const PixelRect& r) {
  if (isEmptyRect(r)) return;
  p.copySubBuffer(display, window, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

}  // namespace

bool startPresenting(FramePresenter* p, Display* display, int screen, Window window, bool allowRectangles) {
  *p = FramePresenter{};
  if (!allowRectangles || !canvasAvailable() || !screenOffers(display, screen, "GLX_MESA_copy_sub_buffer"))
    return false;
  auto copy = reinterpret_cast<CopySubBufferFunction>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  if (!copy || !drawCanvasInWindow(true)) return false;
  p->copySubBuffer = copy;
  XWindowAttributes attributes;
  // The mask is this client's own: add to it, not over it.
  if (XGetWindowAttributes(display, window, &attributes))
    XSelectInput(display, window, attributes.your_event_mask | ExposureMask);
  return true;
}

void presentFrame(FramePresenter* p, Display* display, Window window, int width, int height) {
  if (!p->copySubBuffer) {
    glXSwapBuffers(display, window);
    return;
  }
  PixelRect changes[MAX_FRAME_CHANGES];
  int count = frameChanges(changes);
  if (p->backHoldsFrame && ++p->ticksSinceWhole >= WHOLE_COPY_TICKS) {
    changes[0] = PixelRect{0, 0, width, height};
    count = 1;
  }
  for (int i = 0; i < count; ++i) {
    copyRect(*p, display, window, changes[i]);
    if (changes[i].x0 <= 0 && changes[i].y0 <= 0 && changes[i].x1 >= width && changes[i].y1 >= height)
      p->ticksSinceWhole = 0;
  }
  // Whatever was exposed meanwhile is shown from this frame.
  if (p->backHoldsFrame || count > 0) {
    p->backHoldsFrame = true;
    repaintExposed(p, display, window);
  }
}

void windowResized(FramePresenter* p, Display* display, Window window) {
  if (!p->copySubBuffer) return;
  glXSwapBuffers(display, window);
  p->backHoldsFrame = false;
  p->exposed = PixelRect{0, 0, 0, 0};
}

PixelRect exposedArea(int x, int y, int width, int height, int windowWidth, int windowHeight) {
  const PixelRect fromTop = clipRect(PixelRect{x, y, x + width, y + height}, windowWidth, windowHeight);
  return isEmptyRect(fromTop) ? PixelRect{0, 0, 0, 0} : turnedRect(fromTop, windowHeight);
}

void noteExposure(FramePresenter* p, const XEvent& event, Window window, int windowWidth, int windowHeight) {
  if (!p->copySubBuffer || event.type != Expose || event.xexpose.window != window) return;
  const XExposeEvent& e = event.xexpose;
  const PixelRect r = exposedArea(e.x, e.y, e.width, e.height, windowWidth, windowHeight);
  if (isEmptyRect(r)) return;
  p->exposed = isEmptyRect(p->exposed) ? r : unionRect(p->exposed, r);
}

void repaintExposed(FramePresenter* p, Display* display, Window window) {
  if (!p->copySubBuffer || !p->backHoldsFrame || isEmptyRect(p->exposed)) return;
  copyRect(*p, display, window, p->exposed);
  p->exposed = PixelRect{0, 0, 0, 0};
}

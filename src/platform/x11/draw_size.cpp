/*
 * Finds the scene's first size by mode: fixed numbers for a window of our own, the screen for the
 * root window, the primary monitor for full screen and the window's attributes for a given id. The
 * outputs are written only when the answer is true.
 */
#include "platform/x11/draw_size.h"

#include <vector>

#include "platform/x11/monitors.h"
#include "platform/x11/x11_session.h"

namespace {

bool askFailed = false;
int noteError(Display*, XErrorEvent*) {
  askFailed = true;
  return 0;
}

}  // namespace

bool initialDrawSize(Display* display, int screen, X11Mode mode, unsigned long windowId, int* width, int* height) {
  switch (mode) {
    case MODE_WINDOW:
      *width = OWN_WINDOW_WIDTH;
      *height = OWN_WINDOW_HEIGHT;
      return true;
    case MODE_ROOT:
      *width = DisplayWidth(display, screen);
      *height = DisplayHeight(display, screen);
      return true;
    case MODE_FULLSCREEN: {
      std::vector<MonitorRect> monitors;
      queryMonitors(display, screen, &monitors);
      const int primary = primaryMonitor(monitors);
      if (primary < 0) return false;
      *width = monitors[primary].width;
      *height = monitors[primary].height;
      return true;
    }
    case MODE_WINDOW_ID: {
      // A window that is not there is the session's to report, not ours.
      XSync(display, False);
      // The sync above hands errors of earlier requests to the old handler. From here a bad window
      // id is only recorded, where Xlib's default handler would end the process.
      XErrorHandler previous = XSetErrorHandler(noteError);
      askFailed = false;
      XWindowAttributes attributes;
      const Status ok = XGetWindowAttributes(display, static_cast<Window>(windowId), &attributes);
      XSync(display, False);
      XSetErrorHandler(previous);
      if (!ok || askFailed) return false;
      *width = attributes.width;
      *height = attributes.height;
      return true;
    }
  }
  return false;
}

/*
 * Lists the monitors as rectangles by trying three sources in turn, and picks the one for the
 * scene. A source that is absent or yields no usable rectangle returns false and lets the next one
 * try. The last source, the size of the whole screen, guarantees that queryMonitors leaves at
 * least one entry.
 */
#include "platform/x11/monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

bool randrMonitors(Display* display, int screen, std::vector<MonitorRect>* out) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)) return false;
  // XRRGetMonitors needs RandR 1.5: version 1.4 is turned down here, while 2.0 would pass.
  if (major < 1 || (major == 1 && minor < 5)) return false;
  int count = 0;
  // True asks for active monitors alone.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
  if (!monitors) return false;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    if (m.width <= 0 || m.height <= 0) continue;
    out->push_back({m.x, m.y, m.width, m.height, m.primary != 0});
  }
  XRRFreeMonitors(monitors);
  return !out->empty();
}

bool xineramaScreens(Display* display, std::vector<MonitorRect>* out) {
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return false;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
  if (!screens) return false;
  for (int i = 0; i < count; ++i) {
    if (screens[i].width <= 0 || screens[i].height <= 0) continue;
    // Xinerama names no primary, so primaryMonitor falls back to index 0 for such a list.
    out->push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height, false});
  }
  XFree(screens);
  return !out->empty();
}

}  // namespace

void queryMonitors(Display* display, int screen, std::vector<MonitorRect>* out) {
  out->clear();
  if (randrMonitors(display, screen, out)) return;
  out->clear();
  if (xineramaScreens(display, out)) return;
  out->clear();
  out->push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), true});
}

int primaryMonitor(const std::vector<MonitorRect>& monitors) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary) return static_cast<int>(i);
  }
  // An empty list gives -1, which must not be used as an index.
  return monitors.empty() ? -1 : 0;
}

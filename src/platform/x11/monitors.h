#pragma once
// The monitors a full-screen run covers.
#include <X11/Xlib.h>

#include <vector>

struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
};

// RandR 1.5 monitors, else Xinerama screens, else the whole screen; ones
// that overlap merged (mergeOverlapping).
void queryMonitors(Display* display, int screen, std::vector<MonitorRect>* out);

// The one that shows the scene: the primary monitor, else the first one.
int primaryMonitor(const std::vector<MonitorRect>& monitors);

// Monitors that share any pixel become one, the rectangle around them (a
// mirror is one monitor; a wide one over two others covers them all), so
// that no cover is ever stacked over the scene. Primary if any part was.
void mergeOverlapping(std::vector<MonitorRect>* monitors);

#pragma once
// The monitors a full-screen run covers.
#include <X11/Xlib.h>

#include <vector>

struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
};

// RandR 1.5 monitors, else Xinerama screens, else the whole screen.
void queryMonitors(Display* display, int screen, std::vector<MonitorRect>* out);

// The one that shows the scene: the primary monitor, else the first one.
int primaryMonitor(const std::vector<MonitorRect>& monitors);

/*
 * Tracks the conditions that decide whether drawing is worthwhile. watchVisibility sets the
 * starting state and finds the extensions, noteVisibilityEvent follows the window through X
 * events, and pollDisplayState asks the server about power and blanking. All write to one
 * SceneVisibility, which sceneCanBeSeen reads.
 */
#include "platform/x11/visibility.h"

#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

bool sceneCanBeSeen(const SceneVisibility& v) {
  return v.mapped && !v.fullyObscured && !v.displayAsleep && !v.serverBlanked;
}

void noteVisibilityEvent(SceneVisibility* v, const XEvent& event, Window drawWindow) {
  switch (event.type) {
    case MapNotify:
      if (event.xmap.window == drawWindow) v->mapped = true;
      break;
    case UnmapNotify:
      if (event.xunmap.window == drawWindow) v->mapped = false;
      break;
    case VisibilityNotify:
      if (event.xvisibility.window == drawWindow) v->fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
      break;
    default:
      break;
  }
}

int64_t nextDisplayPoll(const SceneVisibility& v, int64_t now, int64_t tickNanoseconds) {
  return now + (v.displayAsleep || v.serverBlanked ? tickNanoseconds : DISPLAY_POLL_NANOSECONDS);
}

void watchVisibility(SceneVisibility* v, Display* display, Window drawWindow) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, drawWindow, &attributes)) {
    // The mask is this client's own: add to it, not over it.
    XSelectInput(display, drawWindow, attributes.your_event_mask | VisibilityChangeMask);
    v->mapped = attributes.map_state == IsViewable;
  }
  int eventBase = 0, errorBase = 0;
  // DPMSCapable is asked only once the extension is known to exist.
  v->hasDpms = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
  v->hasSaverExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
}

void pollDisplayState(SceneVisibility* v, Display* display, int screen, int64_t now, int64_t tickNanoseconds) {
  // nextPoll starts at 0, so the first call normally goes through; later ones return early without
  // a server round trip.
  if (now < v->nextPoll) return;
  if (v->hasDpms) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // A failed query or disabled DPMS counts as awake, so drawing goes on.
    v->displayAsleep = DPMSInfo(display, &level, &enabled) && enabled && level != DPMSModeOn;
  }
  if (v->hasSaverExtension) {
    XScreenSaverInfo info = {};
    // An external saver draws in a window of its own, which may be ours.
    v->serverBlanked = XScreenSaverQueryInfo(display, RootWindow(display, screen), &info) &&
                       info.state == ScreenSaverOn && info.kind != ScreenSaverExternal;
  }
  // Must follow the updates above, since the flags just read choose the interval.
  v->nextPoll = nextDisplayPoll(*v, now, tickNanoseconds);
}

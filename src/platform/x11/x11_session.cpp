#include "platform/x11/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>

#include "platform/x11/glx_visual.h"
#include "platform/x11/input_rules.h"
#include "platform/x11/monitors.h"
#include "platform/x11/window_icon.h"

namespace {

constexpr const char* TITLE = "Orvae";
// Ticks over which a full-screen run keeps asking for grabs another client
// holds: one second.
constexpr int GRAB_ATTEMPTS = 50;

// GLX protocol errors that mean the drawable is gone (GL/glxproto.h).
constexpr int GLX_BAD_DRAWABLE = 2;
constexpr int GLX_BAD_CURRENT_DRAWABLE = 11;
constexpr int GLX_BAD_WINDOW = 12;

// The error handlers have no context argument: one session per process.
const char* connectionName = "";
// Set once createDrawWindow has succeeded and cleared by closeSession; while it is 0, no X error
// counts as the loss of the window.
Window watchedWindow = 0;
// Filled in by glXQueryExtension. The server numbers GLX errors from this base, so with a base of
// 150 GLX_BAD_WINDOW arrives as 162.
int glxErrorBase = 0;
// While true, onXError only keeps the first error code in probeError: it prints nothing and
// records no failure.
bool probing = false;
int probeError = 0;
bool reportedOtherError = false;
char failureText[256] = "";

// The first failure wins; later calls leave the text alone. A non-empty text is also the flag by
// which closeSession knows that the window is gone.
void setFailure(const char* format, unsigned long window) {
  if (failureText[0]) return;
  std::snprintf(failureText, sizeof failureText, format, window);
}

// Errors arrive some time after the request that caused them, so the resource id, not the place in
// the code, decides whether the draw window is meant. Returning lets the program go on, where
// Xlib's default handler would end it.
int onXError(Display* display, XErrorEvent* e) {
  if (probing) {
    if (!probeError) probeError = e->error_code;
    return 0;
  }
  bool gone = e->error_code == BadWindow || e->error_code == BadDrawable ||
              (glxErrorBase && (e->error_code == glxErrorBase + GLX_BAD_DRAWABLE ||
                                e->error_code == glxErrorBase + GLX_BAD_CURRENT_DRAWABLE ||
                                e->error_code == glxErrorBase + GLX_BAD_WINDOW));
  if (gone && watchedWindow && e->resourceid == watchedWindow) {
    setFailure("the window 0x%lx was destroyed", watchedWindow);
    return 0;
  }
  // Anything else is worth a line, once, but not the end of the run.
  if (!reportedOtherError) {
    char text[160];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "orvae: X error: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    reportedOtherError = true;
  }
  return 0;
}

// Xlib ends the process when this returns; leave at once, without the exit
// handlers, which would talk to the lost server.
int onIoError(Display*) {
  std::fprintf(stderr, "orvae: lost the connection to the X server %s\n", connectionName);
  std::fflush(stderr);
  _exit(1);
}

// The single bit is 0 and serves as both shape and mask; a mask of 0 paints no pixel, so the
// pointer vanishes. The pixmap can be freed at once because the cursor does not depend on it
// afterwards.
Cursor makeBlankCursor(Display* display, Window root) {
  static const char bits[1] = {0};
  Pixmap empty = XCreateBitmapFromData(display, root, bits, 1, 1);
  XColor black = {};
  Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return cursor;
}

// Title, class, client machine, a wish for input (Escape and q), and the
// process for the window manager.
void nameWindow(X11Session* s, Window window) {
  // Arrays, because XClassHint holds pointers to non-const char.
  char resName[] = "orvae";
  char resClass[] = "Orvae";
  XClassHint classHint = {resName, resClass};
  XWMHints hints = {};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  Xutf8SetWMProperties(s->display, window, TITLE, TITLE, nullptr, 0, nullptr, &hints, &classHint);
  Atom utf8 = XInternAtom(s->display, "UTF8_STRING", False);
  XChangeProperty(s->display, window, XInternAtom(s->display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(TITLE), static_cast<int>(std::strlen(TITLE)));
  // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the pid is
  // widened before its address is passed.
  long pid = static_cast<long>(getpid());
  XChangeProperty(s->display, window, XInternAtom(s->display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

// A window with the saver's visual and a colormap for it.
Window createGlWindow(X11Session* s, int x, int y, int width, int height, bool overrideRedirect, long events) {
  Window root = RootWindow(s->display, s->screen);
  s->colormap = XCreateColormap(s->display, root, s->visual.visual, AllocNone);
  XSetWindowAttributes a = {};
  a.colormap = s->colormap;
  a.background_pixel = 0;  // black in a TrueColor visual
  a.border_pixel = 0;
  // Asked for before the window is mapped: a window that covers it at once
  // must not go unseen.
  a.event_mask = events | VisibilityChangeMask;
  a.override_redirect = overrideRedirect ? True : False;
  unsigned long mask = CWColormap | CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect;
  if (s->blankCursor) {
    a.cursor = s->blankCursor;
    mask |= CWCursor;
  }
  return XCreateWindow(s->display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                       s->visual.depth, InputOutput, s->visual.visual, mask, &a);
}

// Loading the GL driver and connecting both need a few descriptors; with
// fewer free, what fails is the process's limit, not the server.
constexpr int DESCRIPTORS_NEEDED = 8;

bool tooFewDescriptors(ValidationMessage* why, const char* what) {
  int taken[DESCRIPTORS_NEEDED];
  int free = 0;
  while (free < DESCRIPTORS_NEEDED && (taken[free] = fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0) ++free;
  const bool exhausted = free < DESCRIPTORS_NEEDED && (errno == EMFILE || errno == ENFILE);
  for (int i = 0; i < free; ++i) close(taken[i]);
  if (!exhausted) return false;
  rlimit limit = {};
  getrlimit(RLIMIT_NOFILE, &limit);
  fail(why, "%s: too few free file descriptors (%d of the limit of %llu; raise it with ulimit -n)", what, free,
       static_cast<unsigned long long>(limit.rlim_cur));
  return true;
}

bool pickVisual(X11Session* s, ValidationMessage* why) {
  if (!findSaverVisual(s->display, s->screen, &s->visual)) {
    if (tooFewDescriptors(why, "cannot load the OpenGL driver")) return false;
    return fail(why, "the X server %s does not offer %s", s->displayName, VISUAL_REQUIREMENT);
  }
  return true;
}

bool createOwnWindow(X11Session* s, ValidationMessage* why) {
  if (!pickVisual(s, why)) return false;
  s->width = OWN_WINDOW_WIDTH;
  s->height = OWN_WINDOW_HEIGHT;
  s->drawWindow = createGlWindow(s, 0, 0, s->width, s->height, false, KeyPressMask | StructureNotifyMask);
  s->ownsDrawWindow = true;
  nameWindow(s, s->drawWindow);
  // Asks the window manager to send a ClientMessage when the user closes the window, instead of
  // cutting the connection; handleEvent picks it up.
  XSetWMProtocols(s->display, s->drawWindow, &s->wmDeleteWindow, 1);
  // The result is ignored, as a missing icon is no reason to refuse the run. Like the names, the
  // icon is set before mapping, so that the window manager finds it when the window appears.
  setWindowIcon(s->display, s->drawWindow);
  XMapRaised(s->display, s->drawWindow);
  return true;
}

// Asks only for the grab not yet held, so a retry after a partial success leaves the other one
// alone. Any answer but GrabSuccess leaves the flag false for retryGrabs.
void tryGrabs(X11Session* s) {
  if (!s->keyboardGrabbed) {
    s->keyboardGrabbed =
        XGrabKeyboard(s->display, s->drawWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }
  if (!s->pointerGrabbed) {
    s->pointerGrabbed = XGrabPointer(s->display, s->drawWindow, False, PointerMotionMask | ButtonPressMask,
                                     GrabModeAsync, GrabModeAsync, None, s->blankCursor, CurrentTime) == GrabSuccess;
  }
}

// Puts one window on each monitor: the primary one gets the saver's visual and becomes drawWindow,
// the others become plain black covers that need no GL visual. All of them select the same input
// events, so a key or button on a cover counts too.
bool createFullscreen(X11Session* s, ValidationMessage* why) {
  if (!pickVisual(s, why)) return false;
  Window root = RootWindow(s->display, s->screen);
  s->blankCursor = makeBlankCursor(s->display, root);
  std::vector<MonitorRect> monitors;
  queryMonitors(s->display, s->screen, &monitors);
  int primary = primaryMonitor(monitors);
  const long events = KeyPressMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask;
  for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
    const MonitorRect& m = monitors[i];
    Window w;
    if (i == primary) {
      w = createGlWindow(s, m.x, m.y, m.width, m.height, true, events);
      s->drawWindow = w;
      s->width = m.width;
      s->height = m.height;
    } else {
      XSetWindowAttributes a = {};
      a.background_pixel = BlackPixel(s->display, s->screen);
      // Keeps the window manager from moving, decorating or restacking the window.
      a.override_redirect = True;
      a.cursor = s->blankCursor;
      a.event_mask = events;
      w = XCreateWindow(s->display, root, m.x, m.y, static_cast<unsigned>(m.width), static_cast<unsigned>(m.height), 0,
                        CopyFromParent, InputOutput, CopyFromParent,
                        CWBackPixel | CWOverrideRedirect | CWCursor | CWEventMask, &a);
      s->covers.push_back(w);
    }
    nameWindow(s, w);
    XMapRaised(s->display, w);
  }
  s->ownsDrawWindow = true;
  // The server must have handled the mapping before the grabs below, since a grab on a window that
  // is not viewable is refused.
  XSync(s->display, False);

  Window rootReturn, child;
  int winX, winY;
  unsigned int buttons;
  // Taken in root coordinates, the same ones handleEvent compares through x_root and y_root, so it
  // does not matter which window the pointer is over.
  XQueryPointer(s->display, root, &rootReturn, &child, &s->pointerStartX, &s->pointerStartY, &winX, &winY, &buttons);
  // A window manager does not give focus to override-redirect windows, so it is taken here.
  XSetInputFocus(s->display, s->drawWindow, RevertToParent, CurrentTime);
  s->grabAttemptsLeft = GRAB_ATTEMPTS;
  tryGrabs(s);
  return true;
}

// The root window or one made by someone else: its visual must do, its
// size is read now and followed; no input is taken from it.
bool useGivenWindow(X11Session* s, Window window, ValidationMessage* why) {
  XWindowAttributes attributes;
  probing = true;
  probeError = 0;
  // Watched before its size and state are read: a resize, an unmapping or a
  // cover between the two would otherwise go unseen for good.
  XSelectInput(s->display, window, StructureNotifyMask | VisibilityChangeMask);
  Status ok = XGetWindowAttributes(s->display, window, &attributes);
  XSync(s->display, False);
  probing = false;
  if (!ok || probeError) return fail(why, "there is no window 0x%lx on %s", window, s->displayName);
  // It takes input only: nothing drawn in it could ever show.
  if (attributes.c_class == InputOnly)
    return fail(why, "the window 0x%lx is an InputOnly window, which cannot be drawn in", window);
  VisualTraits traits;
  if (!visualOfWindow(s->display, window, &s->visual, &traits)) {
    if (tooFewDescriptors(why, "cannot load the OpenGL driver")) return false;
    return fail(why, "the window 0x%lx has visual 0x%lx, which is not %s", window,
                static_cast<unsigned long>(XVisualIDFromVisual(attributes.visual)), VISUAL_REQUIREMENT);
  }
  s->screen = XScreenNumberOfScreen(attributes.screen);
  s->drawWindow = window;
  s->ownsDrawWindow = false;
  s->width = attributes.width;
  s->height = attributes.height;
  return true;
}

}  // namespace

bool openDisplay(X11Session* s, const char* name, ValidationMessage* why) {
  XSetErrorHandler(onXError);
  XSetIOErrorHandler(onIoError);
  const char* shown = name ? name : XDisplayName(nullptr);
  s->displayName = shown && *shown ? shown : "(DISPLAY is not set)";
  connectionName = s->displayName;
  s->display = XOpenDisplay(name);
  if (!s->display) {
    char what[200];
    std::snprintf(what, sizeof what, "cannot open the X display %s", s->displayName);
    if (tooFewDescriptors(why, what)) return false;
    return fail(why, "%s", what);
  }
  s->screen = DefaultScreen(s->display);
  int eventBase = 0;
  if (!glXQueryExtension(s->display, &glxErrorBase, &eventBase))
    return fail(why, "the X server %s has no GLX extension", s->displayName);
  s->wmProtocols = XInternAtom(s->display, "WM_PROTOCOLS", False);
  s->wmDeleteWindow = XInternAtom(s->display, "WM_DELETE_WINDOW", False);
  return true;
}

// Needs the open display. For MODE_ROOT the window is that of the default screen; windowId is read
// for MODE_WINDOW_ID alone.
bool createDrawWindow(X11Session* s, X11Mode mode, unsigned long windowId, ValidationMessage* why) {
  s->mode = mode;
  bool ok = false;
  switch (mode) {
    case MODE_WINDOW:
      ok = createOwnWindow(s, why);
      break;
    case MODE_FULLSCREEN:
      ok = createFullscreen(s, why);
      break;
    case MODE_ROOT:
      ok = useGivenWindow(s, RootWindow(s->display, s->screen), why);
      break;
    case MODE_WINDOW_ID:
      ok = useGivenWindow(s, static_cast<Window>(windowId), why);
      break;
  }
  // Set last, so errors about a window that was turned down are not reported as its destruction.
  if (ok) watchedWindow = s->drawWindow;
  return ok;
}

// Uses the visual that createDrawWindow stored; a context can be made current only on a window
// with a matching visual.
bool createGlContext(X11Session* s, ValidationMessage* why) {
  s->context = glXCreateContext(s->display, &s->visual, nullptr, True);
  if (!s->context) return fail(why, "cannot create an OpenGL context on %s", s->displayName);
  if (!glXMakeCurrent(s->display, s->drawWindow, s->context))
    return fail(why, "cannot make the OpenGL context current on window 0x%lx", s->drawWindow);
  return true;
}

// Does nothing once both grabs are held or the attempts are used up. One call spends one attempt,
// even when it asks for both grabs.
void retryGrabs(X11Session* s) {
  if (s->mode != MODE_FULLSCREEN || s->grabAttemptsLeft <= 0 || (s->keyboardGrabbed && s->pointerGrabbed)) return;
  --s->grabAttemptsLeft;
  tryGrabs(s);
}

// Only records what happened, in the session's fields or the failure text; no window is closed or
// resized here.
void handleEvent(X11Session* s, const XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      // ConfigureNotify also comes for plain moves, so sizeChanged is set only when the width or
      // height really differs.
      if (event.xconfigure.window == s->drawWindow &&
          (event.xconfigure.width != s->width || event.xconfigure.height != s->height)) {
        s->width = event.xconfigure.width;
        s->height = event.xconfigure.height;
        s->sizeChanged = true;
      }
      break;
    case DestroyNotify:
      // The same loss can also reach onXError, through a request sent to the dead window;
      // whichever comes first writes the text.
      if (event.xdestroywindow.window == s->drawWindow) setFailure("the window 0x%lx was destroyed", s->drawWindow);
      break;
    case KeyPress:
      if (s->mode == MODE_FULLSCREEN) {
        s->closeRequested = true;
      } else if (s->mode == MODE_WINDOW) {
        // A copy, because XLookupKeysym takes a non-const pointer and the event is const. Index 0
        // asks for the unshifted symbol, so Shift makes no difference.
        XKeyEvent key = event.xkey;
        if (keyClosesWindow(XLookupKeysym(&key, 0))) s->closeRequested = true;
      }
      break;
    case ButtonPress:
      if (s->mode == MODE_FULLSCREEN) s->closeRequested = true;
      break;
    case MotionNotify:
      if (s->mode == MODE_FULLSCREEN &&
          pointerMovedTooFar(s->pointerStartX, s->pointerStartY, event.xmotion.x_root, event.xmotion.y_root))
        s->closeRequested = true;
      break;
    case ClientMessage:
      // The first long of a WM_PROTOCOLS message names the protocol meant. A window made by
      // someone else is not ours to close, hence the ownership test.
      if (s->ownsDrawWindow && event.xclient.message_type == s->wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == s->wmDeleteWindow)
        s->closeRequested = true;
      break;
    default:
      break;
  }
}

const char* sessionFailure() { return failureText; }

// Can be called after a partly failed start, since each resource is tested before it is freed, and
// again later, since a null display returns at once. The context goes before the window it draws
// into.
void closeSession(X11Session* s) {
  if (!s->display) return;
  bool gone = failureText[0] != '\0';
  if (s->context) {
    glXMakeCurrent(s->display, None, nullptr);
    glXDestroyContext(s->display, s->context);
    s->context = nullptr;
  }
  // What is gone raises errors nobody needs to read.
  probing = true;
  // A window we were given is left to its owner.
  if (s->ownsDrawWindow && s->drawWindow && !gone) XDestroyWindow(s->display, s->drawWindow);
  for (Window w : s->covers) XDestroyWindow(s->display, w);
  s->covers.clear();
  if (s->blankCursor) XFreeCursor(s->display, s->blankCursor);
  if (s->colormap) XFreeColormap(s->display, s->colormap);
  // Waits for the errors of the requests above while probing still silences them.
  XSync(s->display, False);
  probing = false;
  watchedWindow = 0;
  XCloseDisplay(s->display);
  s->display = nullptr;
}

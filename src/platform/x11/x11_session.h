#pragma once
// The X side of a run: the display, the window the scene is drawn in (ours
// or one we were given), the black covers of the other monitors, the GLX
// context, and what the events of those windows mean for the run.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <vector>

#include "base/validation.h"
#include "platform/x11/options.h"

// The size -window opens at.
constexpr int OWN_WINDOW_WIDTH = 1280;
constexpr int OWN_WINDOW_HEIGHT = 720;

struct X11Session {
  Display* display = nullptr;
  const char* displayName = "";  // for messages
  int screen = 0;
  X11Mode mode = MODE_WINDOW;

  XVisualInfo visual = {};
  Colormap colormap = 0;  // ours; 0 when drawing into a window we were given
  Window drawWindow = 0;  // where the scene is drawn
  bool ownsDrawWindow = false;
  std::vector<Window> covers;  // -fullscreen: the other monitors, black
  Cursor blankCursor = 0;
  GLXContext context = nullptr;
  Atom wmProtocols = 0, wmDeleteWindow = 0;

  int width = 0, height = 0;  // of drawWindow
  bool sizeChanged = false;

  // -fullscreen: where the pointer was at the start, and the grabs that
  // bring every key, button and movement to us.
  int pointerStartX = 0, pointerStartY = 0;
  bool keyboardGrabbed = false, pointerGrabbed = false;
  int grabAttemptsLeft = 0;

  bool closeRequested = false;  // the user asked: exit 0
};

// Opens the display and checks GLX. False with the reason.
bool openDisplay(X11Session* s, const char* name, ValidationMessage* why);

// Finds or creates the window for the mode, with a visual that qualifies.
bool createDrawWindow(X11Session* s, X11Mode mode, unsigned long windowId, ValidationMessage* why);

// A direct GLX context on the draw window, made current.
bool createGlContext(X11Session* s, ValidationMessage* why);

// Retries the full-screen grabs that another client held (each tick, for a
// second).
void retryGrabs(X11Session* s);

void handleEvent(X11Session* s, const XEvent& event);

// The connection was lost or the draw window destroyed under us; the text
// says which (set by the error handlers). Empty when neither happened.
const char* sessionFailure();

// Context released and destroyed, our windows and colormap freed, the
// display closed. Safe after a failure: nothing is sent to a window that
// is gone.
void closeSession(X11Session* s);

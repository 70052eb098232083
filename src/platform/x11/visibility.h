#pragma once
// Whether anybody can see the scene: the draw window mapped and not wholly
// covered, the display powered on (DPMS) and not blanked by the X server's
// own screen saver. A tick nobody can see draws nothing; the first tick
// after the scene shows again draws at once.
#include <X11/Xlib.h>

#include <cstdint>

struct SceneVisibility {
  bool mapped = true;
  bool fullyObscured = false;
  bool displayAsleep = false;  // DPMS standby, suspend or off
  bool serverBlanked = false;  // the X server's own screen saver shows
  bool hasDpms = false, hasSaverExtension = false;
  int64_t nextPoll = 0;  // monotonic ns of the next look at power and blanking
};

// Seen through the display the window is on.
bool sceneCanBeSeen(const SceneVisibility& v);

// Follows the draw window's map and visibility events; others are ignored.
void noteVisibilityEvent(SceneVisibility* v, const XEvent& event, Window drawWindow);

// While the scene is seen, power and blanking are looked at once a second;
// while the display sleeps or is blanked, every tick, so that drawing
// starts again as soon as it wakes.
constexpr int64_t DISPLAY_POLL_NANOSECONDS = 1'000'000'000;
int64_t nextDisplayPoll(const SceneVisibility& v, int64_t now, int64_t tickNanoseconds);

// Asks for the draw window's visibility events (keeping the events already
// selected on it), reads whether it is mapped now and which extensions the
// server has.
void watchVisibility(SceneVisibility* v, Display* display, Window drawWindow);

// Asks the server about DPMS and its screen saver when a look is due.
void pollDisplayState(SceneVisibility* v, Display* display, int screen, int64_t now, int64_t tickNanoseconds);

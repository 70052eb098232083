// orvae: the saver on X11, as a window, on the root window, in a window it
// is given (xscreensaver's modules' conventions) or full screen.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/trace.h"
#include "platform/posix/file_store.h"
#include "platform/posix/rasteriser_threads.h"
#include "platform/posix/resources.h"
#include "platform/x11/draw_size.h"
#include "platform/x11/fps_meter.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/module_xml.h"
#include "platform/x11/options.h"
#include "platform/x11/pacing.h"
#include "platform/x11/present.h"
#include "platform/x11/visibility.h"
#include "platform/x11/x11_session.h"
#include "shell/canvas.h"
#include "shell/scene.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

void* glxFunction(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// SIGTERM, SIGINT and SIGHUP are blocked in every thread (the GL driver's,
// started later, inherit the mask) and taken by one thread of their own,
// which wakes the loop through an eventfd. The loop may be stuck in Xlib, with
// a display that never answers or a server that was stopped: if it has not
// let go of the display soon after the signal, that thread ends the
// process itself.
std::atomic<int> stopSignal{0};
int wakeFd = -1;
sigset_t stopSignals;

enum RunPhase { PHASE_NO_DISPLAY, PHASE_DISPLAY, PHASE_DISPLAY_CLOSED };
std::atomic<int> runPhase{PHASE_NO_DISPLAY};

// A stop ends the process within this long, whatever the loop is doing.
constexpr long STOP_LIMIT_NANOSECONDS = 50'000'000;

void* takeStopSignals(void*) {
  int signal = 0;
  while (sigwait(&stopSignals, &signal) != 0) {
  }
  stopSignal = signal;
  const uint64_t one = 1;
  if (write(wakeFd, &one, sizeof one) < 0) {
    // The loop still sees the flag at its next tick.
  }
  timespec limit = {0, STOP_LIMIT_NANOSECONDS};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &limit, &limit) == EINTR) {
  }
  // Done with the display: what is left (freeing, the leak check of a
  // sanitizer build) needs no server and is left to finish.
  const int phase = runPhase;
  if (phase != PHASE_DISPLAY_CLOSED) _exit(phase == PHASE_NO_DISPLAY ? 1 : 0);
  return nullptr;
}

bool catchStopSignals() {
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A lost connection is reported by Xlib, not by a broken pipe.
  signal(SIGPIPE, SIG_IGN);
  wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) return false;
  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  const bool started = pthread_create(&thread, &attributes, takeStopSignals, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// xscreensaver stops a module with SIGTERM and then its window goes; seen
// from here the window may go first. A stop that comes within this long of
// the window's loss makes it the stop it is.
constexpr int STOP_GRACE_MILLISECONDS = 100;

bool stopPending() { return stopSignal != 0; }

bool stopFollows() {
  if (stopSignal) return true;
  pollfd fd = {wakeFd, POLLIN, 0};
  poll(&fd, 1, STOP_GRACE_MILLISECONDS);
  return stopSignal != 0;
}

void drainEvents(X11Session* s, SceneVisibility* visibility, FramePresenter* presenter) {
  while (XPending(s->display) > 0) {
    XEvent event;
    XNextEvent(s->display, &event);
    handleEvent(s, event);
    noteVisibilityEvent(visibility, event, s->drawWindow);
    noteExposure(presenter, event, s->drawWindow, s->width, s->height);
  }
  // A window about to change size gets a whole frame at the next tick.
  if (!s->sizeChanged) repaintExposed(presenter, s->display, s->drawWindow);
}

void waitFor(X11Session* s, int64_t nanoseconds) {
  pollfd fds[2] = {{ConnectionNumber(s->display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  timespec timeout = {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
  ppoll(fds, 2, &timeout, nullptr);
}

// Before the first GLX call, which loads the GL driver; with the settings
// the run starts with, which say whether pictures fade.
void chooseThreadsForDrawSize(const X11Session& session, X11Mode mode, unsigned long windowId) {
  int width = 0, height = 0;
  if (!initialDrawSize(session.display, session.screen, mode, windowId, &width, &height)) return;
  loadSettings();
  chooseRasteriserThreads(width, height, saverSettings.crossFade != 0);
}

int runSaver(const X11Options& options) {
  X11Mode mode = MODE_WINDOW;
  unsigned long windowId = 0;
  ValidationMessage why;
  if (!resolveMode(options, std::getenv("XSCREENSAVER_WINDOW"), &mode, &windowId, &why)) {
    std::fprintf(stderr, "orvae: %s\n", why.text);
    return 1;
  }
  if (!catchStopSignals()) {
    std::fprintf(stderr, "orvae: cannot watch for stop signals: %s\n", std::strerror(errno));
    return 1;
  }

  X11Session session;
  bool opened = openDisplay(&session, options.display, &why);
  if (session.display) runPhase = PHASE_DISPLAY;
  if (opened) chooseThreadsForDrawSize(session, mode, windowId);
  if (!opened || !createDrawWindow(&session, mode, windowId, &why) || !createGlContext(&session, &why)) {
    std::fprintf(stderr, "orvae: %s\n", why.text);
    closeSession(&session);
    runPhase = PHASE_DISPLAY_CLOSED;
    return 1;
  }
  if (options.trace) {
    resetTraceSink();
  } else {
    setTraceSink(nullptr, nullptr);
  }
  installPosixPlatformServices();
  useCanvas(glxFunction);
  FramePresenter presenter;
  startPresenting(&presenter, session.display, session.screen, session.drawWindow, true);
  // A stop during the GLX set-up needs no scene.
  if (!stopPending()) sceneCreate(session.width, session.height);

  FpsMeter meter;

  SceneVisibility visibility;
  watchVisibility(&visibility, session.display, session.drawWindow);

  TickSchedule ticks = {.policy = SKIP_LATE_TICKS};
  for (;;) {
    drainEvents(&session, &visibility, &presenter);
    if (stopPending() || session.closeRequested || sessionFailure()[0]) break;
    const int64_t now = monotonicNanoseconds();
    if (takeDueTicks(&ticks, now) == 0) {
      waitFor(&session, timeToNextTick(ticks, now));
      continue;
    }
    retryGrabs(&session);
    if (session.sizeChanged) {
      sceneReshape(session.width, session.height);
      windowResized(&presenter, session.display, session.drawWindow);
      session.sizeChanged = false;
    }
    // A frame nobody can see is not drawn: the scene waits where it is.
    pollDisplayState(&visibility, session.display, session.screen, monotonicNanoseconds(), ticks.policy.period);
    if (!sceneCanBeSeen(visibility)) continue;
    sceneTick();
    if (options.fps) {
      countFrame(&meter, monotonicNanoseconds(), processCpuNanoseconds());
      char fps[32], cpu[32];
      formatFpsLines(meter, fps, cpu, sizeof fps);
      const char* lines[] = {fps, cpu};
      // Over the frame: the next tick restores what it covers.
      canvasDrawnOver(drawFpsOverlay(session.width, session.height, lines, 2));
    }
    presentFrame(&presenter, session.display, session.drawWindow, session.width, session.height);
  }

  int status = 0;
  if (sessionFailure()[0] && !stopFollows()) {
    std::fprintf(stderr, "orvae: %s\n", sessionFailure());
    status = 1;
  }
  sceneDestroy();
  closeSession(&session);
  runPhase = PHASE_DISPLAY_CLOSED;
  return status;
}

void printSettings(const FileSettingsStore& store) {
  loadSettings();
  for (const SettingDefinition& d : settingDefinitions) std::printf("%s=%d\n", d.storeName, saverSettings.*d.field);
  if (store.problem()[0]) std::fprintf(stderr, "orvae: %s: %s\n", store.path(), store.problem());
}

}  // namespace

int main(int argc, char** argv) {
  clearSettingOverrides();
  X11Options options;
  ValidationMessage why;
  if (!parseX11Options(argc, argv, &options, &why)) {
    std::fprintf(stderr, "orvae: %s\n", why.text);
    writeUsage(stderr);
    return 2;
  }
  if (options.action == ACTION_HELP) {
    writeUsage(stdout);
    return 0;
  }
  if (options.action == ACTION_PRINT_XML) {
    std::string xml;
    if (!buildModuleXml(&xml, &why)) {
      std::fprintf(stderr, "orvae: %s\n", why.text);
      return 1;
    }
    std::fputs(xml.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // The store keeps the file's text: too large for the stack.
  auto store = std::make_unique<FileSettingsStore>();
  // xscreensaver's entry for orvae carries every choice: a file that holds
  // other ones must not win over what its panel shows.
  if (!options.noSettingsFile) {
    if (!store->hasPath()) std::fprintf(stderr, "orvae: no home folder, so no settings file: using the defaults\n");
    setSettingsStore(store.get());
  }
  int status = 0;
  if (options.action == ACTION_PRINT_SETTINGS) {
    printSettings(*store);
  } else {
    status = runSaver(options);
  }
  setSettingsStore(nullptr);
  return status;
}

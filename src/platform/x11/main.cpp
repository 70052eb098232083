// orvae: the saver on X11, as a window, on the root window, in a window it
// is given (xscreensaver's modules' conventions) or full screen.
#include <poll.h>
#include <signal.h>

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

volatile sig_atomic_t stopSignal = 0;
sigset_t stopSignals;

void onStopSignal(int signal) { stopSignal = signal; }

// SIGTERM, SIGINT and SIGHUP stay blocked except while the loop waits, so
// one that comes while a frame is drawn ends the wait that follows it, and
// the GL driver's threads, started later, never take them.
void catchStopSignals(sigset_t* waitMask) {
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  sigprocmask(SIG_BLOCK, &stopSignals, waitMask);
  sigdelset(waitMask, SIGTERM);
  sigdelset(waitMask, SIGINT);
  sigdelset(waitMask, SIGHUP);
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A lost connection is reported by Xlib, not by a broken pipe.
  signal(SIGPIPE, SIG_IGN);
}

// xscreensaver stops a module with SIGTERM and then its window goes; seen
// from here the window may go first. A stop that comes within this long of
// the window's loss makes it the stop it is.
constexpr long STOP_GRACE_NANOSECONDS = 100'000'000;

// A stop that came while the signals were blocked (start-up, a frame) is
// pending: seen here without waiting for the next wait.
bool stopPending() {
  if (stopSignal) return true;
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGTERM) || sigismember(&pending, SIGINT) || sigismember(&pending, SIGHUP);
}

bool stopFollows() {
  if (stopSignal) return true;
  timespec grace = {0, STOP_GRACE_NANOSECONDS};
  return sigtimedwait(&stopSignals, nullptr, &grace) > 0;
}

void drainEvents(X11Session* s, SceneVisibility* visibility) {
  while (XPending(s->display) > 0) {
    XEvent event;
    XNextEvent(s->display, &event);
    handleEvent(s, event);
    noteVisibilityEvent(visibility, event, s->drawWindow);
  }
}

void waitFor(X11Session* s, int64_t nanoseconds, const sigset_t& waitMask) {
  pollfd fd = {ConnectionNumber(s->display), POLLIN, 0};
  timespec timeout = {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
  ppoll(&fd, 1, &timeout, &waitMask);
}

// Before the first GLX call, which loads the GL driver.
void chooseThreadsForDrawSize(const X11Session& session, X11Mode mode, unsigned long windowId) {
  int width = 0, height = 0;
  if (initialDrawSize(session.display, session.screen, mode, windowId, &width, &height))
    chooseRasteriserThreads(width, height);
}

int runSaver(const X11Options& options) {
  X11Mode mode = MODE_WINDOW;
  unsigned long windowId = 0;
  ValidationMessage why;
  if (!resolveMode(options, std::getenv("XSCREENSAVER_WINDOW"), &mode, &windowId, &why)) {
    std::fprintf(stderr, "orvae: %s\n", why.text);
    return 1;
  }
  sigset_t waitMask;
  catchStopSignals(&waitMask);

  X11Session session;
  bool opened = openDisplay(&session, options.display, &why);
  if (opened) chooseThreadsForDrawSize(session, mode, windowId);
  if (!opened || !createDrawWindow(&session, mode, windowId, &why) || !createGlContext(&session, &why)) {
    std::fprintf(stderr, "orvae: %s\n", why.text);
    closeSession(&session);
    return 1;
  }
  if (options.trace) {
    resetTraceSink();
  } else {
    setTraceSink(nullptr, nullptr);
  }
  installPosixPlatformServices();
  useCanvas(glxFunction);
  // A stop during the GLX set-up needs no scene.
  if (!stopPending()) sceneCreate(session.width, session.height);

  FpsMeter meter;

  SceneVisibility visibility;
  watchVisibility(&visibility, session.display, session.drawWindow);

  TickSchedule ticks;
  startTicks(&ticks, monotonicNanoseconds());
  for (;;) {
    drainEvents(&session, &visibility);
    if (stopPending() || session.closeRequested || sessionFailure()[0]) break;
    int64_t wait = timeToNextTick(ticks, monotonicNanoseconds());
    if (wait > 0) {
      waitFor(&session, wait, waitMask);
      continue;
    }
    retryGrabs(&session);
    if (session.sizeChanged) {
      sceneReshape(session.width, session.height);
      session.sizeChanged = false;
    }
    // A frame nobody can see is not drawn: the scene waits where it is.
    pollDisplayState(&visibility, session.display, session.screen, monotonicNanoseconds(), ticks.period);
    if (!sceneCanBeSeen(visibility)) {
      finishTick(&ticks, monotonicNanoseconds());
      continue;
    }
    sceneTick();
    if (options.fps) {
      countFrame(&meter, monotonicNanoseconds(), processCpuNanoseconds());
      char fps[32], cpu[32];
      formatFpsLines(meter, fps, cpu, sizeof fps);
      const char* lines[] = {fps, cpu};
      drawFpsOverlay(session.width, session.height, lines, 2);
    }
    glXSwapBuffers(session.display, session.drawWindow);
    finishTick(&ticks, monotonicNanoseconds());
  }

  int status = 0;
  if (sessionFailure()[0] && !stopFollows()) {
    std::fprintf(stderr, "orvae: %s\n", sessionFailure());
    status = 1;
  }
  sceneDestroy();
  closeSession(&session);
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
  if (!store->hasPath()) std::fprintf(stderr, "orvae: no home folder, so no settings file: using the defaults\n");
  setSettingsStore(store.get());
  int status = 0;
  if (options.action == ACTION_PRINT_SETTINGS) {
    printSettings(*store);
  } else {
    status = runSaver(options);
  }
  setSettingsStore(nullptr);
  return status;
}

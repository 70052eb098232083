// What the X11 end-to-end tests need of the X server beyond xdotool and
// xwd, driven through standard input so that a shell script can hold it:
//
//   x11_test_helper window W H      makes and maps a window filled with
//                                   magenta, prints its id; then reads
//                                   "resize W H", "clear" (back to magenta),
//                                   "destroy" (one "ok" each)
//   x11_test_helper cover-next W H  the same as window, mapped over the
//                                   next top-level window anyone maps, as
//                                   soon as the server reports that map;
//                                   prints "ready" once it watches
//   x11_test_helper input-only      makes and maps an InputOnly window,
//                                   prints its id
//   x11_test_helper deaf            a display that takes connections and
//                                   never answers; prints its number
//   x11_test_helper monitors SPEC   sets RandR monitors "X,Y,W,H[,primary]"
//                                   (the first takes the screen's output),
//                                   prints "ok"
//   x11_test_helper cursor          prints how many pixels of the pointer's
//                                   current image can be seen
//   x11_test_helper clear           repaints the root window with its
//                                   background, over what was drawn on it
//   x11_test_helper close ID        asks window ID to close, as a window
//                                   manager does (WM_DELETE_WINDOW)
//   x11_test_helper reap LOG -- COMMAND...
//                                   runs COMMAND and becomes the reaper of
//                                   everything it starts, writing one line
//                                   "PID NAME exit N|signal N MS" to LOG
//                                   for each process that ends (MS: wall
//                                   clock, milliseconds); passes SIGTERM on
//                                   to COMMAND and ends when all have ended
//
// window, cover-next, input-only, deaf and monitors live until standard
// input closes. Monitors outlive
// the client that set them, so the helper removes its own when its input
// closes, and any left by a run that was killed before it sets them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: x11_test_helper window W H | cover-next W H | input-only | deaf | monitors X,Y,W,H[,primary]... |\n"
      "       cursor | clear | close ID | reap LOG -- COMMAND...\n");
  return 2;
}

void waitForMap(Display* display, Window window) {
  XEvent event;
  do {
    XWindowEvent(display, window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
}

int runWindow(Display* display, int width, int height) {
  int screen = DefaultScreen(display);
  XColor magenta = {}, exact = {};
  XAllocNamedColor(display, DefaultColormap(display, screen), "magenta", &magenta, &exact);
  XSetWindowAttributes a = {};
  a.background_pixel = magenta.pixel;
  a.event_mask = StructureNotifyMask;
  Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &a);
  XStoreName(display, window, "orvae test window");
  XMapRaised(display, window);
  waitForMap(display, window);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);

  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    int w = 0, h = 0;
    if (std::sscanf(line, "resize %d %d", &w, &h) == 2) {
      XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    } else if (std::strncmp(line, "clear", 5) == 0) {
      XClearWindow(display, window);
    } else if (std::strncmp(line, "destroy", 7) == 0) {
      XDestroyWindow(display, window);
    } else {
      std::fprintf(stderr, "x11_test_helper: unknown command %s", line);
      continue;
    }
    XSync(display, False);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}

// Until someone else maps a child of the root window.
void waitForNextTopLevel(Display* display) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  XEvent event;
  do {
    XWindowEvent(display, root, SubstructureNotifyMask, &event);
  } while (event.type != MapNotify);
  XSelectInput(display, root, NoEventMask);
}

void waitForInputEnd() {
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
  }
}

int runInputOnly(Display* display) {
  XSetWindowAttributes a = {};
  a.event_mask = StructureNotifyMask;
  Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &a);
  XMapWindow(display, window);
  waitForMap(display, window);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  waitForInputEnd();
  return 0;
}

// Xlib tries the abstract socket of a display first: one bound there is a
// display without touching /tmp/.X11-unix.
int runDeafDisplay() {
  int listener = -1, number = 0;
  for (number = 90; number < 400 && listener < 0; ++number) {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 64) != 0) {
      close(listener);
      listener = -1;
    }
  }
  if (listener < 0) {
    std::fprintf(stderr, "x11_test_helper: no free display number\n");
    return 1;
  }
  std::printf("%d\n", number - 1);
  std::fflush(stdout);
  std::vector<int> clients;  // held open, never answered
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) {
      char buffer[256];
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
    if (fds[0].revents & POLLIN) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) clients.push_back(client);
    }
  }
  for (int c : clients) close(c);
  close(listener);
  return 0;
}

constexpr int MAX_MONITORS = 8;

std::string monitorName(int i) { return "TEST" + std::to_string(i); }

int ignoreError(Display*, XErrorEvent*) { return 0; }

void deleteTestMonitors(Display* display, Window root) {
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, False, &count);
  for (int i = 0; i < count; ++i) {
    char* name = XGetAtomName(display, monitors[i].name);
    if (name && std::strncmp(name, "TEST", 4) == 0) XRRDeleteMonitor(display, root, monitors[i].name);
    if (name) XFree(name);
  }
  if (monitors) XRRFreeMonitors(monitors);
  XSync(display, False);
}

int runMonitors(Display* display, int count, char** specs) {
  Window root = DefaultRootWindow(display);
  if (count > MAX_MONITORS) return usage();
  XSetErrorHandler(ignoreError);
  deleteTestMonitors(display, root);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (!resources || resources->noutput < 1) {
    std::fprintf(stderr, "x11_test_helper: the screen has no RandR output\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    int x, y, w, h, primary = 0;
    if (std::sscanf(specs[i], "%d,%d,%d,%d,%d", &x, &y, &w, &h, &primary) < 4) return usage();
    XRRMonitorInfo* m = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
    std::string name = monitorName(i);
    m->name = XInternAtom(display, name.c_str(), False);
    m->x = x;
    m->y = y;
    m->width = w;
    m->height = h;
    m->mwidth = w / 4;
    m->mheight = h / 4;
    m->primary = primary ? True : False;
    if (i == 0) m->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, m);
    XRRFreeMonitors(m);
  }
  XRRFreeScreenResources(resources);
  XSync(display, False);
  std::printf("ok\n");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  deleteTestMonitors(display, root);
  return 0;
}

int printCursorPixels(Display* display) {
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "x11_test_helper: no XFIXES\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return 1;
  int seen = 0;
  for (int i = 0; i < image->width * image->height; ++i) {
    if ((image->pixels[i] >> 24) & 0xff) ++seen;
  }
  XFree(image);
  std::printf("%d\n", seen);
  return 0;
}

int askToClose(Display* display, const char* id) {
  Window window = static_cast<Window>(std::strtoul(id, nullptr, 0));
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

volatile sig_atomic_t commandPid = 0;

void passOnTerm(int) {
  if (commandPid > 0) kill(commandPid, SIGTERM);
}

long long wallMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Orphans of the command come to us, so even a grandchild whose parent is
// gone is reaped here, with its status.
int runReaper(const char* logPath, char** command) {
  FILE* log = std::fopen(logPath, "w");
  if (!log) return 1;
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  commandPid = child;
  struct sigaction action = {};
  action.sa_handler = passOnTerm;
  sigaction(SIGTERM, &action, nullptr);
  int commandStatus = 1;
  for (;;) {
    siginfo_t info = {};
    // Peek first: a zombie's name is still there to read.
    if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      break;  // no children left
    }
    char name[64] = "?";
    std::string commPath = "/proc/" + std::to_string(info.si_pid) + "/comm";
    if (FILE* comm = std::fopen(commPath.c_str(), "r")) {
      if (std::fgets(name, sizeof name, comm)) name[std::strcspn(name, "\n")] = '\0';
      std::fclose(comm);
    }
    int status = 0;
    if (waitpid(info.si_pid, &status, 0) != info.si_pid) continue;
    if (WIFEXITED(status)) {
      std::fprintf(log, "%d %s exit %d %lld\n", info.si_pid, name, WEXITSTATUS(status), wallMilliseconds());
    } else {
      std::fprintf(log, "%d %s signal %d %lld\n", info.si_pid, name, WTERMSIG(status), wallMilliseconds());
    }
    std::fflush(log);
    if (info.si_pid == child) {
      commandStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      commandPid = 0;
    }
  }
  std::fclose(log);
  return commandStatus;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  // The reaper needs no display.
  if (std::strcmp(argv[1], "reap") == 0) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) return usage();
    return runReaper(argv[2], argv + 4);
  }
  if (std::strcmp(argv[1], "deaf") == 0 && argc == 2) return runDeafDisplay();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_test_helper: cannot open the display\n");
    return 1;
  }
  int status;
  if (std::strcmp(argv[1], "window") == 0 && argc == 4) {
    status = runWindow(display, std::atoi(argv[2]), std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "cover-next") == 0 && argc == 4) {
    waitForNextTopLevel(display);
    status = runWindow(display, std::atoi(argv[2]), std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "input-only") == 0 && argc == 2) {
    status = runInputOnly(display);
  } else if (std::strcmp(argv[1], "monitors") == 0 && argc >= 3) {
    status = runMonitors(display, argc - 2, argv + 2);
  } else if (std::strcmp(argv[1], "cursor") == 0 && argc == 2) {
    status = printCursorPixels(display);
  } else if (std::strcmp(argv[1], "clear") == 0 && argc == 2) {
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    status = 0;
  } else if (std::strcmp(argv[1], "close") == 0 && argc == 3) {
    status = askToClose(display, argv[2]);
  } else {
    status = usage();
  }
  XCloseDisplay(display);
  return status;
}

#include "gtk_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace {

// The whole of /proc/pid/<name>, or what could be read of it. A process
// that ends while its file is open makes read() fail with ESRCH, which a
// stream would throw for; here it reads as the process being gone.
std::string procText(pid_t pid, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// The state letter and parent pid from /proc/pid/stat.
bool statOf(pid_t pid, char* state, pid_t* parent) {
  const std::string text = procText(pid, "stat");
  // The name sits in parentheses and may hold spaces: read after the last ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  int ppid = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", state, &ppid) != 2) return false;
  *parent = ppid;
  return true;
}

int errorsSeen = 0;
int ignoreErrors(Display*, XErrorEvent*) {
  ++errorsSeen;
  return 0;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long n = std::strtol(e->d_name, &end, 10);
    if (!end || *end || n <= 0) continue;
    char state = 0;
    pid_t parent = 0;
    if (statOf(static_cast<pid_t>(n), &state, &parent) && parent == pid && state != 'Z')
      children.push_back(static_cast<pid_t>(n));
  }
  closedir(proc);
  return children;
}

bool processRuns(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return statOf(pid, &state, &parent) && state != 'Z' && state != 'X';
}

std::vector<std::string> commandLineOf(pid_t pid) {
  std::istringstream in(procText(pid, "cmdline"));
  std::vector<std::string> words;
  std::string word;
  while (std::getline(in, word, '\0')) words.push_back(word);
  return words;
}

unsigned long windowIdArgument(const std::vector<std::string>& words) {
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "-window-id") return std::strtoul(words[i + 1].c_str(), nullptr, 0);
  }
  return 0;
}

double litFraction(Display* display, unsigned long window) {
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler(ignoreErrors);
  errorsSeen = 0;
  XWindowAttributes attributes;
  double fraction = -1;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (image && !errorsSeen) {
      int lit = 0, total = 0;
      for (int y = 2; y < attributes.height; y += 8)
        for (int x = 2; x < attributes.width; x += 8) {
          ++total;
          if ((XGetPixel(image, x, y) & 0xffffff) != 0) ++lit;
        }
      fraction = total ? static_cast<double>(lit) / total : 0;
    }
    if (image) XDestroyImage(image);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return fraction;
}

long long nowNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool waitUntil(const std::function<bool()>& done, int ms, bool pumpGtk) {
  const long long deadline = nowNanoseconds() + ms * 1'000'000LL;
  for (;;) {
    if (pumpGtk) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
    if (done()) return true;
    if (nowNanoseconds() > deadline) return false;
    usleep(2000);
  }
}

pid_t startProgram(const std::vector<std::string>& words, const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : environment)
      if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> argv, envp;
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int status = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? pid : -1;
}

bool probePreview(Display* display, pid_t settings, int timeoutMs, PreviewProbe* out) {
  const long long deadline = nowNanoseconds() + timeoutMs * 1'000'000LL;
  while (nowNanoseconds() < deadline) {
    if (!out->saver) {
      for (pid_t child : childrenOf(settings)) {
        unsigned long window = windowIdArgument(commandLineOf(child));
        if (window) {
          out->saver = child;
          out->window = window;
          out->saverSeen = nowNanoseconds();
        }
      }
    }
    // A frame of the scene lights most of the window; the black of a
    // window not drawn yet lights none.
    if (out->window && litFraction(display, out->window) > 0.5) {
      out->frameSeen = nowNanoseconds();
      return true;
    }
    usleep(out->saver ? 1000 : 2000);
  }
  return false;
}

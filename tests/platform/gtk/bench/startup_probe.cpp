// gtk_startup_probe SETTINGS_PROGRAM RUNS: starts the settings window RUNS
// times on $DISPLAY and measures, from the moment it is started, when its
// preview saver runs and when the preview shows its first frame.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtk_probe.h"

namespace {

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-32s median %7.1f ms, min %7.1f, max %7.1f (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gtk_startup_probe SETTINGS_PROGRAM RUNS\n");
    return 2;
  }
  const int runs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display || runs < 1) {
    std::fprintf(stderr, "gtk_startup_probe: no display, or no runs\n");
    return 1;
  }
  char folder[] = "/tmp/orvae-startup-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::vector<double> saver, frame, saverToFrame;
  for (int run = 0; run < runs; ++run) {
    const long long start = nowNanoseconds();
    const pid_t settings = startProgram({argv[1]}, {std::string("XDG_CONFIG_HOME=") + folder});
    PreviewProbe probe;
    const bool drawn = settings > 0 && probePreview(display, settings, 20000, &probe);
    if (settings > 0) {
      kill(settings, SIGTERM);
      waitpid(settings, nullptr, 0);
    }
    if (!drawn) {
      std::fprintf(stderr, "gtk_startup_probe: run %d showed no preview frame\n", run + 1);
      return 1;
    }
    saver.push_back((probe.saverSeen - start) / 1e6);
    frame.push_back((probe.frameSeen - start) / 1e6);
    saverToFrame.push_back((probe.frameSeen - probe.saverSeen) / 1e6);
    usleep(200000);  // let the saver of this run end
  }
  report("start to preview saver running", saver);
  report("start to first preview frame", frame);
  report("saver running to first frame", saverToFrame);
  std::filesystem::remove_all(folder);
  XCloseDisplay(display);
  return 0;
}

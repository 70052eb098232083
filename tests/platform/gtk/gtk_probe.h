#pragma once
// What the settings window's tests and the start-up measurement look at
// from outside: processes under /proc, the saver's command line, and
// whether a window shows a drawn frame.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Xlib's display, without Xlib's macros (they clash with the test framework).
struct _XDisplay;

// The live children of pid (zombies left out).
std::vector<pid_t> childrenOf(pid_t pid);
// Whether pid runs and is not a zombie.
bool processRuns(pid_t pid);
// The command line of pid; empty when it has ended.
std::vector<std::string> commandLineOf(pid_t pid);
// The window named by -window-id in a saver's command line, or 0.
unsigned long windowIdArgument(const std::vector<std::string>& words);

// The share of sampled pixels of window that are not black, or -1 when the
// window cannot be read.
double litFraction(_XDisplay* display, unsigned long window);

// Polls until done() holds or ms milliseconds pass, pumping the GTK main
// loop meanwhile when pumpGtk is set.
bool waitUntil(const std::function<bool()>& done, int ms, bool pumpGtk);

// Nanoseconds on the monotonic clock.
long long nowNanoseconds();

// Starts program with the arguments and these extra environment entries
// ("NAME=value"), its output to /dev/null. Returns the pid, or -1.
pid_t startProgram(const std::vector<std::string>& words, const std::vector<std::string>& environment);

// The saver child of the settings process `settings` once it runs and its
// window shows a frame (threshold: lit fraction). Fills what it can;
// false on timeout.
struct PreviewProbe {
  pid_t saver = 0;
  unsigned long window = 0;
  long long saverSeen = 0;  // monotonic ns when the child was first seen
  long long frameSeen = 0;  // and when its window first showed a frame
};
bool probePreview(_XDisplay* display, pid_t settings, int timeoutMs, PreviewProbe* out);

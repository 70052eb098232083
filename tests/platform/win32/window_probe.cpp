// Looks at the saver's windows and the monitors from another process, the
// way the system and the settings page see them. Fields are tab-separated.
//
// usage: window_probe COMMAND [ARG]
//   saver WAIT_MS   waits for the full-screen window, prints
//                   "saver L T R B STYLE EXSTYLE CLASS_STYLE CLASS_CURSOR COUNT"
//                   (COUNT: top-level windows of that class and title); exit 2 if none
//   gone WAIT_MS    waits until no such window exists; exit 2 if one stays
//   monitors        "monitor L T R B primary|secondary" per monitor
//   windows         "window CLASS TITLE L T R B topmost|normal" per visible top-level window
//   stale-handle    the handle of a window that existed and was destroyed
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/test_support.h"

namespace {

constexpr char SAVER_CLASS[] = "WindowsScreenSaverClass";
constexpr char SAVER_TITLE[] = "Screen Saver";

BOOL CALLBACK countSaver(HWND window, LPARAM counter) {
  char cls[64], title[64];
  if (GetClassNameA(window, cls, sizeof cls) && GetWindowTextA(window, title, sizeof title) >= 0 &&
      std::strcmp(cls, SAVER_CLASS) == 0 && std::strcmp(title, SAVER_TITLE) == 0) {
    ++*reinterpret_cast<int*>(counter);
  }
  return TRUE;
}

// The window counts once it is shown: CreateWindowEx adds WS_VISIBLE last.
HWND waitForSaver(DWORD waitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowA(SAVER_CLASS, SAVER_TITLE);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= waitMs) return nullptr;
    Sleep(20);
  }
}

int saver(DWORD waitMs) {
  HWND window = waitForSaver(waitMs);
  if (!window) {
    std::printf("no-saver\n");
    return 2;
  }
  RECT r;
  GetWindowRect(window, &r);
  int count = 0;
  EnumWindows(countSaver, reinterpret_cast<LPARAM>(&count));
  std::printf("saver\t%ld\t%ld\t%ld\t%ld\t%08lx\t%08lx\t%08lx\t%llu\t%d\n", r.left, r.top, r.right, r.bottom,
              static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)),
              static_cast<unsigned long>(GetClassLongPtrA(window, GCL_STYLE)),
              static_cast<unsigned long long>(GetClassLongPtrA(window, GCLP_HCURSOR)), count);
  return 0;
}

int gone(DWORD waitMs) {
  const DWORD start = GetTickCount();
  while (FindWindowA(SAVER_CLASS, SAVER_TITLE)) {
    if (GetTickCount() - start >= waitMs) {
      std::printf("still-there\n");
      return 2;
    }
    Sleep(20);
  }
  std::printf("gone\n");
  return 0;
}

BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoA(monitor, &info);
  const RECT& r = info.rcMonitor;
  std::printf("monitor\t%ld\t%ld\t%ld\t%ld\t%s\n", r.left, r.top, r.right, r.bottom,
              (info.dwFlags & MONITORINFOF_PRIMARY) ? "primary" : "secondary");
  return TRUE;
}

BOOL CALLBACK printWindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  char cls[128] = "", title[128] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  RECT r;
  GetWindowRect(window, &r);
  const bool topmost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  std::printf("window\t%s\t%s\t%ld\t%ld\t%ld\t%ld\t%s\n", cls, title, r.left, r.top, r.right, r.bottom,
              topmost ? "topmost" : "normal");
  return TRUE;
}

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

int staleHandle() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = plainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OrvaeStaleHandleClass";
  RegisterClassA(&wc);
  HWND window =
      CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return 1;
  DestroyWindow(window);
  if (IsWindow(window)) return 1;
  std::printf("%llu\n", handleNumber(window));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long waitMs = 0;
  const char* command = argc > 1 ? argv[1] : "";
  int status = 64;
  if (std::strcmp(command, "saver") == 0 && argc == 3 && parseLong(argv[2], 0, 600000, &waitMs)) {
    status = saver(static_cast<DWORD>(waitMs));
  } else if (std::strcmp(command, "gone") == 0 && argc == 3 && parseLong(argv[2], 0, 600000, &waitMs)) {
    status = gone(static_cast<DWORD>(waitMs));
  } else if (std::strcmp(command, "monitors") == 0 && argc == 2) {
    status = EnumDisplayMonitors(nullptr, nullptr, printMonitor, 0) ? 0 : 1;
  } else if (std::strcmp(command, "windows") == 0 && argc == 2) {
    status = EnumWindows(printWindow, 0) ? 0 : 1;
  } else if (std::strcmp(command, "stale-handle") == 0 && argc == 2) {
    status = staleHandle();
  } else {
    std::fprintf(stderr, "usage: window_probe saver|gone WAIT_MS | monitors | windows | stale-handle\n");
  }
  std::fflush(stdout);
  return status;
}

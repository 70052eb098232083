// Stands in for the settings page: a top-level window whose client area is the
// parent of the saver's preview. The script starts `orvae.scr /p HANDLE` itself
// (so it owns that process, its exit status and its trace); this program
// reports what it sees and closes the parent when told to.
//
// usage: preview_host WIDTH HEIGHT WAIT_MS HOLD_MS [LEFT TOP]
//   prints "parent HANDLE HANDLE_PLUS_2^64" and "client X Y W H" (screen
//   coordinates of the client area), then waits up to WAIT_MS for a child of
//   class WindowsScreenSaverClass titled "Preview" and prints
//   "preview X Y W H CHILDREN STYLE" (the child's rectangle in the parent's
//   client coordinates, the parent's number of child windows, the child's
//   style) or "no-preview"; keeps the window up for HOLD_MS more, destroys it
//   and prints "closed". Exit 0, or 2 when no preview appeared. The window's
//   top-left corner is at LEFT, TOP (default 40, 40).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/test_support.h"

namespace {

constexpr char PARENT_CLASS[] = "OrvaePreviewHostClass";

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND createParent(int left, int top, int width, int height) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = parentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  // Magenta shows wherever the preview leaves the client area uncovered.
  wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
  wc.lpszClassName = PARENT_CLASS;
  if (!RegisterClassA(&wc)) return nullptr;
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExA(0, PARENT_CLASS, "Orvae preview host", style, left, top, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

BOOL CALLBACK countChild(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  long width, height, waitMs, holdMs, left = 40, top = 40;
  if ((argc != 5 && argc != 7) || !parseLong(argv[1], 1, 4096, &width) || !parseLong(argv[2], 1, 4096, &height) ||
      !parseLong(argv[3], 0, 600000, &waitMs) || !parseLong(argv[4], 0, 600000, &holdMs) ||
      (argc == 7 && (!parseLong(argv[5], -16384, 16384, &left) || !parseLong(argv[6], -16384, 16384, &top)))) {
    std::fprintf(stderr, "usage: preview_host WIDTH HEIGHT WAIT_MS HOLD_MS [LEFT TOP]\n");
    return 64;
  }
  HWND parent =
      createParent(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
  if (!parent) {
    std::fprintf(stderr, "preview_host: no parent window (error %lu)\n", GetLastError());
    return 1;
  }
  const unsigned long long handle = handleNumber(parent);
  char wrapped[48];
  formatPlus2To64(handle, wrapped, sizeof wrapped);
  std::printf("parent %llu %s\n", handle, wrapped);
  RECT client;
  GetClientRect(parent, &client);
  POINT origin = {0, 0};
  ClientToScreen(parent, &origin);
  std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
  std::fflush(stdout);

  HWND preview = nullptr;
  const DWORD start = GetTickCount();
  // The child counts once it is shown: CreateWindowEx adds WS_VISIBLE last,
  // after the saver has built its scene.
  while (!preview && GetTickCount() - start < static_cast<DWORD>(waitMs)) {
    pumpMessagesFor(20);
    HWND child = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
    if (child && IsWindowVisible(child)) preview = child;
  }
  int result = 0;
  if (preview) {
    RECT r;
    GetWindowRect(preview, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    int children = 0;
    EnumChildWindows(parent, countChild, reinterpret_cast<LPARAM>(&children));
    std::printf("preview %ld %ld %ld %ld %d %08lx\n", r.left, r.top, r.right - r.left, r.bottom - r.top, children,
                static_cast<unsigned long>(GetWindowLongA(preview, GWL_STYLE)));
  } else {
    std::printf("no-preview\n");
    result = 2;
  }
  std::fflush(stdout);

  pumpMessagesFor(static_cast<DWORD>(holdMs));
  DestroyWindow(parent);
  std::printf("closed\n");
  std::fflush(stdout);
  return result;
}

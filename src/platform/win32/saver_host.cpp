// Our own screen-saver host: the command line, the saver window and its
// message loop, closing on input, the black windows over the other
// monitors, and configuration mode. The saver's code sees only
// ScreenSaverProc, DefScreenSaverProc, RegisterDialogClasses and
// ScreenSaverConfigureDialog.
#include "platform/win32/screensaver.h"

#include <windowsx.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <vector>

#include "platform/win32/config_dialog.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/saver_logic.h"
#include "platform/win32/win32_services.h"
#include "shell/settings_store.h"

namespace {

constexpr const char* COVER_CLASS_NAME = "OrvaeMonitorCover";

struct HostState {
  HINSTANCE instance = nullptr;
  bool preview = false;
  HWND parent = nullptr;  // preview only
  HWND saver = nullptr;
  // Set once the host has posted WM_CLOSE: from then on input, paints and
  // ticks no longer reach the saver.
  bool closing = false;
  MouseTracker mouse;
  std::vector<HWND> covers;
};

HostState host;

bool isKeyboardOrMouse(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

void closeSaver() {
  if (host.closing || !host.saver) return;
  host.closing = true;
  PostMessageA(host.saver, WM_CLOSE, 0, 0);
}

// The cursor in screen coordinates, so that the saver and the covers share
// one recorded position.
POINT screenPoint(HWND window, LPARAM lParam) {
  POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(window, &p);
  return p;
}

// The full-screen rules for input on the saver or a cover. True when the
// message was an input message that has been dealt with.
bool handleFullScreenInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(nullptr);
      *result = TRUE;
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      closeSaver();
      *result = 0;
      return true;
    case WM_MOUSEMOVE: {
      POINT p = screenPoint(window, lParam);
      if (mouseMoveCloses(&host.mouse, p.x, p.y)) closeSaver();
      *result = 0;
      return true;
    }
    case WM_ACTIVATEAPP:
      if (!wParam) closeSaver();
      return false;
    default:
      return false;
  }
}

// The input-method context is detached so that key presses arrive as keys.
void detachInputMethod(HWND window) {
  HMODULE imm = LoadLibraryA("imm32.dll");
  if (!imm) return;
  FARPROC found = GetProcAddress(imm, "ImmAssociateContext");
  if (found) {
    using Associate = HANDLE(WINAPI*)(HWND, HANDLE);
    reinterpret_cast<Associate>(reinterpret_cast<void*>(found))(window, nullptr);
  }
}

void forwardToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CONTEXTMENU) wParam = reinterpret_cast<WPARAM>(host.parent);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(host.parent, message, wParam, lParam, SMTO_ABORTIFHUNG, 1000, &ignored);
}

void destroyCovers() {
  for (HWND cover : host.covers) DestroyWindow(cover);
  host.covers.clear();
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      host.saver = window;
      detachInputMethod(window);
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      destroyCovers();
      break;
    case WM_TIMER:
      if (host.closing) return 0;
      Sleep(0);
      break;
    case WM_SETTEXT:
      // The title is how a second saver finds this one.
      return FALSE;
    case WM_PAINT:
      if (host.closing) return DefWindowProcA(window, message, wParam, lParam);
      break;
    case WM_SYSCOMMAND:
      if (!host.preview) {
        switch (wParam & 0xFFF0) {
          case SC_SCREENSAVE:
          case SC_NEXTWINDOW:
          case SC_PREVWINDOW:
            return FALSE;
        }
      }
      break;
    case WM_HELP:
    case WM_CONTEXTMENU:
      if (host.preview) {
        forwardToParent(message, wParam, lParam);
        return 0;
      }
      break;
  }
  if (host.closing && isKeyboardOrMouse(message)) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = ScreenSaverProc(window, message, wParam, lParam);
  // Trace lines reach whoever reads them once per message, not when a
  // buffer fills.
  std::fflush(stdout);
  return result;
}

LRESULT CALLBACK coverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (handleFullScreenInput(window, message, wParam, lParam, &result)) return result;
  if (message == WM_CLOSE) {
    // A cover closes with the saver, never alone.
    closeSaver();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClasses() {
  WNDCLASSA saver = {};
  saver.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  saver.lpfnWndProc = saverWindowProc;
  saver.hInstance = host.instance;
  saver.hIcon = LoadIconA(host.instance, MAKEINTRESOURCEA(IDI_SAVER));
  saver.hCursor = nullptr;
  saver.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  saver.lpszClassName = SAVER_CLASS_NAME;
  if (!RegisterClassA(&saver)) return false;

  WNDCLASSA cover = {};
  cover.style = CS_HREDRAW | CS_VREDRAW;
  cover.lpfnWndProc = coverWindowProc;
  cover.hInstance = host.instance;
  cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  cover.lpszClassName = COVER_CLASS_NAME;
  return RegisterClassA(&cover) != 0;
}

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
  reinterpret_cast<std::vector<ScreenRect>*>(list)->push_back({rect->left, rect->top, rect->right, rect->bottom});
  return TRUE;
}

// Black top-most windows over every monitor but the primary one; they take
// no focus, so keys keep going to the saver.
void coverOtherMonitors(const ScreenRect& primary) {
  std::vector<ScreenRect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
  for (const ScreenRect& r : coverRects(primary, monitors)) {
    HWND cover =
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, COVER_CLASS_NAME, "", WS_POPUP, r.left,
                        r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, host.instance, nullptr);
    if (!cover) continue;
    host.covers.push_back(cover);
    ShowWindow(cover, SW_SHOWNOACTIVATE);
  }
  // Where monitors overlap the primary one, the saver stays on top.
  if (!host.covers.empty()) {
    SetWindowPos(host.saver, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

int runMessageLoop() {
  MSG message = {};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

int runFullScreen() {
  HWND running = FindWindowA(SAVER_CLASS_NAME, SAVER_TITLE);
  if (running) {
    SetForegroundWindow(running);
    return 0;
  }
  ShowCursor(FALSE);
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, SAVER_CLASS_NAME, SAVER_TITLE,
                                WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                                nullptr, host.instance, nullptr);
  if (!window) return EXIT_REFUSED;
  coverOtherMonitors({0, 0, width, height});
  SetForegroundWindow(window);
  return runMessageLoop();
}

int runPreview(uint64_t parentValue) {
  HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(parentValue));
  if (!parent || !IsWindow(parent)) return EXIT_REFUSED;
  host.preview = true;
  host.parent = parent;
  RECT client = {};
  GetClientRect(parent, &client);
  HWND window =
      CreateWindowExA(0, SAVER_CLASS_NAME, PREVIEW_TITLE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                      client.right - client.left, client.bottom - client.top, parent, nullptr, host.instance, nullptr);
  if (!window) return EXIT_REFUSED;
  return runMessageLoop();
}

// A Unicode dialog: its Japanese texts come out right whatever the
// system's code page.
int runConfiguration(HWND owner) {
  if (!RegisterDialogClasses(host.instance)) return EXIT_REFUSED;
  return static_cast<int>(
      DialogBoxParamW(host.instance, MAKEINTRESOURCEW(IDD_CONFIGURE), owner, ScreenSaverConfigureDialog, 0));
}

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!host.preview && handleFullScreenInput(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // Trace lines come out as the other hosts write them, with bare newlines.
  // A saver started by the system has no standard output at all.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) _setmode(_fileno(stdout), _O_BINARY);
  host.instance = instance;

  SaverCommand command = parseSaverCommand(commandLine);
  if (command.mode == MODE_INVALID || command.mode == MODE_PASSWORD) return EXIT_REFUSED;

  static RegistrySettingsStore store;
  setSettingsStore(&store);
  installWin32PlatformServices();

  switch (command.mode) {
    case MODE_CONFIGURE:
      return runConfiguration(GetForegroundWindow());
    case MODE_CONFIGURE_ALONE:
      return runConfiguration(nullptr);
    default:
      break;
  }
  if (!registerClasses()) return EXIT_REFUSED;
  return command.mode == MODE_SAVER ? runFullScreen() : runPreview(command.parent);
}

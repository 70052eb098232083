#include "platform/win32/dialog_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win32/config_dialog.h"
#include "platform/win32/dialog_procedure.h"
#include "platform/win32/registry_store.h"
#include "shell/dialog_rules.h"
#include "shell/settings_store.h"

HMODULE saverModule = nullptr;
std::vector<ShellCall> shellCalls;
INT_PTR shellResult = 42;

namespace {

// Long enough for any script; a dialog still open after it has hung.
constexpr UINT WATCHDOG_MS = 8000;

const std::function<void(HWND)>* currentScript = nullptr;
HWND shownDialog = nullptr;
UINT_PTR watchdogTimer = 0;

BOOL CALLBACK findShownDialog(HWND window, LPARAM found) {
  wchar_t cls[16] = L"";
  GetClassNameW(window, cls, 16);
  if (std::wcscmp(cls, L"#32770") == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK endLeftOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  watchdogTimer = 0;
  if (shownDialog && IsWindow(shownDialog)) {
    ADD_FAILURE() << "the dialog was left open";
    EndDialog(shownDialog, DIALOG_LEFT_OPEN);
  }
}

// A thread timer: the dialog's modal loop dispatches it once the dialog is
// up, and the script then runs inside that loop.
void CALLBACK startScript(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findShownDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;  // not shown yet: the timer comes again
  KillTimer(nullptr, id);
  shownDialog = dialog;
  watchdogTimer = SetTimer(nullptr, 0, WATCHDOG_MS, endLeftOpenDialog);
  (*currentScript)(dialog);
}

HINSTANCE WINAPI recordShellCall(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  shellCalls.push_back({window, verb == nullptr, parameters == nullptr, directory == nullptr, file ? file : "", show});
  return reinterpret_cast<HINSTANCE>(shellResult);
}

}  // namespace

INT_PTR runDialog(const std::function<void(HWND)>& script) {
  currentScript = &script;
  shownDialog = nullptr;
  const UINT_PTR start = SetTimer(nullptr, 0, 10, startScript);
  const INT_PTR result =
      DialogBoxParamW(saverModule, MAKEINTRESOURCEW(DIALOG_RESOURCE), nullptr, ScreenSaverConfigureDialog, 0);
  KillTimer(nullptr, start);
  if (watchdogTimer) KillTimer(nullptr, watchdogTimer);
  watchdogTimer = 0;
  currentScript = nullptr;
  return result;
}

HWND item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string windowText(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return utf8(text);
}

std::vector<std::string> comboEntries(HWND dialog, int id) {
  std::vector<std::string> entries;
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = L"";
    if (SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, i, 0) < 256) {
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    }
    entries.push_back(utf8(text));
  }
  return entries;
}

int comboSelection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool enabled(HWND dialog, int id) { return IsWindowEnabled(item(dialog, id)) != FALSE; }
int scrollPosition(HWND dialog, int id) { return GetScrollPos(item(dialog, id), SB_CTL); }

void scroll(HWND dialog, int id, int request, int thumb) {
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(request, thumb), reinterpret_cast<LPARAM>(item(dialog, id)));
}

void click(HWND dialog, int id) { SendMessageW(item(dialog, id), BM_CLICK, 0, 0); }

void mouseClick(HWND control) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

int dpiOf(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (dpiForWindow && dpiForWindow(window)) return static_cast<int>(dpiForWindow(window));
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi;
}

std::vector<HWND> children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

void installShellRecorder() { dialogShellExecute = recordShellCall; }

void deleteSettingsKey() { RegDeleteKeyA(HKEY_CURRENT_USER, REGISTRY_SETTINGS_KEY); }

bool settingsKeyExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, REGISTRY_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void storeSettings(const SaverSettings& s) {
  StoredValue values[SETTING_COUNT];
  for (int i = 0; i < SETTING_COUNT; ++i) values[i] = {settingDefinitions[i].storeName, s.*settingDefinitions[i].field};
  RegistrySettingsStore store;
  ASSERT_TRUE(store.writeValues(values, SETTING_COUNT));
}

std::string storedSettings() {
  RegistrySettingsStore store;
  if (!store.openKey()) return "no key";
  std::string out;
  for (const SettingDefinition& d : settingDefinitions) {
    int32_t value = 0;
    uint32_t length = 0;
    char part[64];
    if (store.readValue(d.storeName, &value, &length) && length == 4) {
      std::snprintf(part, sizeof part, "%s=%d; ", d.storeName, value);
    } else {
      std::snprintf(part, sizeof part, "%s missing; ", d.storeName);
    }
    out += part;
  }
  store.closeKey();
  return out;
}

std::string describe(const SaverSettings& s) {
  std::string out;
  for (const SettingDefinition& d : settingDefinitions) {
    char part[64];
    std::snprintf(part, sizeof part, "%s=%d; ", d.storeName, s.*d.field);
    out += part;
  }
  return out;
}

// orvae_dialog_test --scr=WINDOWS_PATH [GoogleTest flags]
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* scr = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--scr=", 6) == 0) scr = argv[i] + 6;
  }
  if (!scr) {
    std::fprintf(stderr, "usage: orvae_dialog_test --scr=PATH [GoogleTest flags]\n");
    return 64;
  }
  // DPI aware, as the saver's manifest makes it: the dialog is laid out at
  // the display's DPI rather than stretched.
  using SetAware = BOOL(WINAPI*)();
  if (const auto setAware = reinterpret_cast<SetAware>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware"))))
    setAware();
  // As data: the template, the logo and the cursor come from the saver's
  // resources, and nothing of it runs.
  saverModule = LoadLibraryExA(scr, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!saverModule) {
    std::fprintf(stderr, "orvae_dialog_test: cannot load %s (error %lu)\n", scr, GetLastError());
    return 1;
  }
  static RegistrySettingsStore store;
  setSettingsStore(&store);
  installShellRecorder();
  return RUN_ALL_TESTS();
}

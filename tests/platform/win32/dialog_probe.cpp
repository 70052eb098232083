// Looks at the configuration dialog of a running orvae.scr from another
// process, as a user sees it. Fields are tab-separated, texts UTF-8.
//
// usage: dialog_probe COMMAND WAIT_MS
//   show       waits for the dialog; prints
//                "dialog L T R B" (screen rectangle),
//                "combo SELECTION ENTRY|ENTRY|...", "readout TEXT",
//                "speed POS", "interval POS", "checks WHITE BG FIT FADE LOGO",
//                "background-controls ENABLED-COUNT", "link L T R B TEXT",
//                "picture L T R B";
//              exit 2 if none
//   close-box  prints "close-box X Y": a screen point on the title bar's
//              close box
//   tooltip    waits for a tooltip of the dialog's to show; prints
//              "tooltip L T R B TEXT"; exit 2 if none shows
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/test_support.h"

namespace {

const wchar_t TITLE[] = L"Orvae OpenGL スクリーンセーバー";

std::string utf8(const wchar_t* text) {
  char out[512] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

std::string textOf(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return utf8(text);
}

HWND waitForDialog(DWORD waitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND dialog = FindWindowW(L"#32770", TITLE);
    if (dialog && IsWindowVisible(dialog)) return dialog;
    if (GetTickCount() - start >= waitMs) return nullptr;
    Sleep(20);
  }
}

int show(HWND d) {
  RECT r;
  GetWindowRect(d, &r);
  std::printf("dialog\t%ld\t%ld\t%ld\t%ld\n", r.left, r.top, r.right, r.bottom);
  HWND combo = GetDlgItem(d, 1005);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  std::string entries;
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[128] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 128)
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (i) entries += '|';
    entries += utf8(text);
  }
  std::printf("combo\t%d\t%s\n", static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)), entries.c_str());
  std::printf("readout\t%s\n", textOf(GetDlgItem(d, 1004)).c_str());
  std::printf("speed\t%d\n", GetScrollPos(GetDlgItem(d, 1003), SB_CTL));
  std::printf("interval\t%d\n", GetScrollPos(GetDlgItem(d, 1006), SB_CTL));
  std::printf("checks");
  for (int id : {1016, 1026, 1028, 1027, 1023}) std::printf("\t%u", IsDlgButtonChecked(d, id));
  std::printf("\n");
  int enabledCount = 0;
  for (int id : {1028, 1027, 1006, 1031, 1029, 1030}) enabledCount += IsWindowEnabled(GetDlgItem(d, id)) ? 1 : 0;
  std::printf("background-controls\t%d\n", enabledCount);
  HWND link = GetDlgItem(d, 1021);
  GetWindowRect(link, &r);
  std::printf("link\t%ld\t%ld\t%ld\t%ld\t%s\n", r.left, r.top, r.right, r.bottom, textOf(link).c_str());
  GetWindowRect(GetDlgItem(d, 1022), &r);
  std::printf("picture\t%ld\t%ld\t%ld\t%ld\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

BOOL CALLBACK findShownTooltip(HWND window, LPARAM found) {
  wchar_t cls[32] = L"";
  GetClassNameW(window, cls, 32);
  if (std::wstring(cls) == L"tooltips_class32" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The text of the tool the tooltip shows now. Its messages take pointers
// into the dialog's process, so the record and the text go through memory
// of that process.
std::string currentTipText(HWND tip) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tip, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return "";
  constexpr size_t TEXT_CHARS = 512;
  const size_t bytes = sizeof(TOOLINFOW) + TEXT_CHARS * sizeof(wchar_t);
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  std::string text;
  if (remote) {
    auto* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(TOOLINFOW));
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = remoteText;
    std::vector<wchar_t> buffer(TEXT_CHARS, L'\0');
    WriteProcessMemory(process, remote, &tool, sizeof tool, nullptr);
    WriteProcessMemory(process, remoteText, buffer.data(), bytes - sizeof tool, nullptr);
    if (SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(remote))) {
      ReadProcessMemory(process, remote, &tool, sizeof tool, nullptr);
      // Some versions leave the text out of the record: ask for it by the tool.
      tool.lpszText = remoteText;
      WriteProcessMemory(process, remote, &tool, sizeof tool, nullptr);
      SendMessageW(tip, TTM_GETTEXTW, TEXT_CHARS, reinterpret_cast<LPARAM>(remote));
      ReadProcessMemory(process, remoteText, buffer.data(), bytes - sizeof tool, nullptr);
      buffer.back() = L'\0';
      text = utf8(buffer.data());
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

int tooltip(HWND d, DWORD waitMs) {
  const DWORD thread = GetWindowThreadProcessId(d, nullptr);
  const DWORD start = GetTickCount();
  for (;;) {
    HWND tip = nullptr;
    EnumThreadWindows(thread, findShownTooltip, reinterpret_cast<LPARAM>(&tip));
    if (tip) {
      RECT r;
      GetWindowRect(tip, &r);
      std::printf("tooltip\t%ld\t%ld\t%ld\t%ld\t%s\n", r.left, r.top, r.right, r.bottom, currentTipText(tip).c_str());
      return 0;
    }
    if (GetTickCount() - start >= waitMs) break;
    Sleep(20);
  }
  std::printf("no-tooltip\n");
  return 2;
}

// The close box is where the title bar answers HTCLOSE: scanned from the
// right along the middle of the caption.
int closeBox(HWND d) {
  RECT r;
  GetWindowRect(d, &r);
  const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 1; x > r.left; --x) {
    if (SendMessageW(d, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
      std::printf("close-box\t%d\t%d\n", x - GetSystemMetrics(SM_CXSIZE) / 3, y);
      return 0;
    }
  }
  std::printf("no-close-box\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long waitMs = 0;
  if (argc != 3 || !parseLong(argv[2], 0, 600000, &waitMs)) {
    std::fprintf(stderr, "usage: dialog_probe show|close-box|tooltip WAIT_MS\n");
    return 64;
  }
  const std::string command = argv[1];
  int status = 64;
  if (command == "show" || command == "close-box" || command == "tooltip") {
    HWND dialog = waitForDialog(command == "tooltip" ? 0 : static_cast<DWORD>(waitMs));
    if (!dialog) {
      std::printf("no-dialog\n");
      status = 2;
    } else {
      status = command == "show"        ? show(dialog)
               : command == "close-box" ? closeBox(dialog)
                                        : tooltip(dialog, static_cast<DWORD>(waitMs));
    }
  }
  std::fflush(stdout);
  return status;
}

// The configuration dialog on dialog 2003. The rules (what each control
// shows, the steps and clamps, what OK stores) are the shell's; this file
// moves them between the record and the controls. The host runs the dialog
// as a Unicode window, so texts go through the W functions.
#include "platform/win32/config_dialog.h"

#include <shellapi.h>

#include <string>

#include "platform/win32/dialog_procedure.h"
#include "shell/dialog_rules.h"
#include "shell/settings.h"

ShellExecuteFunction dialogShellExecute = ShellExecuteA;

namespace {

// Process-wide: the host shows the dialog once per process.
DialogView view;
HFONT linkFont = nullptr;
HCURSOR handCursor = nullptr;
WNDPROC previousLinkProc = nullptr;
// Keeps a later fill (the default-settings button) from adding the entries
// a second time.
bool comboFilled = false;

constexpr int LINK_TEXT_SIZE = 100;

std::wstring wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
  text.resize(static_cast<size_t>(n - 1));
  return text;
}

void enableBackgroundControls(HWND dialog) {
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (dialogControls[i].followsBackground) {
      EnableWindow(GetDlgItem(dialog, dialogControls[i].id), view.controls[i].enabled);
    }
  }
}

// What OK reads from the controls; the speeds are in the record already.
void readChoices(HWND dialog) {
  for (const DialogControl& c : dialogControls) {
    if (c.kind == DIALOG_KIND_COMBO_BOX) {
      dialogSetControl(&view, c.id, static_cast<int32_t>(SendDlgItemMessageW(dialog, c.id, CB_GETCURSEL, 0, 0)));
    } else if (c.kind == DIALOG_KIND_CHECK_BOX) {
      dialogSetControl(&view, c.id, static_cast<int32_t>(IsDlgButtonChecked(dialog, c.id)));
    }
  }
}

void setUpScrollBars(HWND dialog) {
  for (const DialogControl& c : dialogControls) {
    if (c.kind == DIALOG_KIND_SCROLL_BAR) {
      SetScrollRange(GetDlgItem(dialog, c.id), SB_CTL, c.setting->minimum, c.setting->maximum, TRUE);
    }
  }
}

// The address as a link: an underlined copy of the dialog's font, the hand
// cursor, and our window procedure in front of the static control's.
void setUpLink(HWND dialog) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  handCursor = LoadCursorW(instance, MAKEINTRESOURCEW(DIALOG_HAND_CURSOR));
  HWND link = GetDlgItem(dialog, DIALOG_LINK);
  // The wide form keeps the Japanese face name whatever the ANSI code page.
  LOGFONTW font = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)), sizeof font, &font);
  font.lfUnderline = TRUE;
  linkFont = CreateFontIndirectW(&font);
  SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), FALSE);
  previousLinkProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkControlProc)));
}

bool isBackgroundBox(int id) {
  const int i = dialogControlIndex(id);
  return i >= 0 && dialogControls[i].setting && dialogControls[i].setting->field == &SaverSettings::displayBG;
}

void command(HWND dialog, int id, int notification) {
  if (isBackgroundBox(id)) {
    dialogToggleBackground(&view, IsDlgButtonChecked(dialog, id) == BST_CHECKED);
    enableBackgroundControls(dialog);
    return;
  }
  if (id == IDOK) readChoices(dialog);
  switch (dialogCommand(&view, id, notification)) {
    case DIALOG_END_OK:
      EndDialog(dialog, DIALOG_RESULT_OK);
      return;
    case DIALOG_END_CANCEL:
      EndDialog(dialog, DIALOG_RESULT_CANCEL);
      return;
    case DIALOG_OPEN_ADDRESS:
      // A failure is not reported: the user sees no browser and may try again.
      dialogShellExecute(dialog, nullptr, dialogWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
      return;
    case DIALOG_SHOW_VIEW:
      fillControls(dialog);
      refreshSliders(dialog);
      return;
    case DIALOG_NOTHING:
      return;
  }
}

}  // namespace

void fillControls(HWND dialog) {
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (c.kind == DIALOG_KIND_COMBO_BOX) {
      if (!comboFilled) {
        // By position: CB_INSERTSTRING keeps this order although the box sorts.
        for (int e = 0; e < DIALOG_CHARACTER_ENTRY_COUNT; ++e) {
          const std::wstring entry = wide(dialogCharacterEntries[e]);
          SendDlgItemMessageW(dialog, c.id, CB_INSERTSTRING, static_cast<WPARAM>(e),
                              reinterpret_cast<LPARAM>(entry.c_str()));
        }
        comboFilled = true;
      }
      SendDlgItemMessageW(dialog, c.id, CB_SETCURSEL, static_cast<WPARAM>(view.controls[i].value), 0);
    } else if (c.kind == DIALOG_KIND_CHECK_BOX) {
      CheckDlgButton(dialog, c.id, static_cast<UINT>(view.controls[i].value));
    }
  }
  enableBackgroundControls(dialog);
}

void refreshSliders(HWND dialog) {
  dialogRefreshSliders(&view);
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (c.kind == DIALOG_KIND_SCROLL_BAR) {
      SetScrollPos(GetDlgItem(dialog, c.id), SB_CTL, view.controls[i].value, TRUE);
    } else if (c.kind == DIALOG_KIND_READOUT) {
      SetDlgItemTextW(dialog, c.id, wide(view.readout).c_str());
    }
  }
}

LRESULT CALLBACK linkControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      wchar_t text[LINK_TEXT_SIZE];
      const int length = GetWindowTextW(window, text, LINK_TEXT_SIZE);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      HGDIOBJ oldFont = SelectObject(dc, linkFont);
      SetTextColor(dc, RGB(0, 0, 255));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      TextOutW(dc, 0, 0, text, length);
      SelectObject(dc, oldFont);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(handCursor);
      return 0;
    default:
      return CallWindowProcW(previousLinkProc, window, message, wParam, lParam);
  }
}

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      dialogOpen(&view);
      fillControls(dialog);
      setUpScrollBars(dialog);
      refreshSliders(dialog);
      setUpLink(dialog);
      // The system gives the focus to the first tab stop, the combo box.
      return TRUE;
    case WM_HSCROLL:
      dialogScroll(&view, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), static_cast<ScrollRequest>(LOWORD(wParam)),
                   HIWORD(wParam));
      refreshSliders(dialog);
      return 0;
    case WM_COMMAND:
      command(dialog, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DESTROY:
      DeleteObject(linkFont);
      linkFont = nullptr;
      return 0;
    default:
      return 0;
  }
}

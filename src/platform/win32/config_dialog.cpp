// The configuration dialog on dialog 2003. The rules (what each control
// shows, the steps and clamps, what OK stores) are the shell's; this file
// moves them between the record and the controls. The host runs the dialog
// as a Unicode window, so texts go through the W functions.
#include "platform/win32/config_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/dialog_procedure.h"
#include "platform/win32/picture_scale.h"
#include "shell/dialog_rules.h"
#include "shell/settings.h"

ShellExecuteFunction dialogShellExecute = ShellExecuteA;

namespace {

// Process-wide: the host shows the dialog once per process.
DialogView view;
HFONT linkFont = nullptr;
HCURSOR handCursor = nullptr;
WNDPROC previousLinkProc = nullptr;
// The logo at the dialog's DPI, and the tooltip that shows the whole address.
HBITMAP scaledLogo = nullptr;
HWND linkTip = nullptr;
// The dialog's font once it has moved to a monitor of another DPI (the
// system's own is made for the DPI the dialog opened at), and that DPI.
HFONT movedFont = nullptr;
int shownDpi = 0;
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
void underlineLink(HWND link, HFONT dialogFont) {
  // The wide form keeps the Japanese face name whatever the ANSI code page.
  LOGFONTW font = {};
  GetObjectW(dialogFont, sizeof font, &font);
  font.lfUnderline = TRUE;
  const HFONT previous = linkFont;
  linkFont = CreateFontIndirectW(&font);
  SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), TRUE);
  if (previous) DeleteObject(previous);
}

void setUpLink(HWND dialog) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  handCursor = LoadCursorW(instance, MAKEINTRESOURCEW(DIALOG_HAND_CURSOR));
  HWND link = GetDlgItem(dialog, DIALOG_LINK);
  underlineLink(link, reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)));
  previousLinkProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkControlProc)));
}

// An entry point of user32 that older versions of Windows lack; null there.
template <typename Function>
Function user32Function(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The dialog's DPI: the monitor's where the system scales per monitor
// (Windows 10 1607 and later), else the system's.
int dialogDpi(HWND dialog) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiForWindow = user32Function<DpiForWindow>("GetDpiForWindow");
  if (dpiForWindow) {
    const UINT dpi = dpiForWindow(dialog);
    if (dpi) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(dialog);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  return dpi;
}

// Bitmap resource id as 0x00RRGGBB pixels, top row first; false when it
// cannot be read.
bool loadPicture(HINSTANCE instance, int id, std::vector<uint32_t>* pixels, int* width, int* height) {
  HBITMAP source =
      static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!source) return false;
  BITMAP b = {};
  bool ok = GetObjectW(source, sizeof b, &b) != 0 && b.bmWidth > 0 && b.bmHeight > 0;
  if (ok) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.bmWidth;
    info.bmiHeader.biHeight = -b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    pixels->assign(static_cast<size_t>(b.bmWidth) * b.bmHeight, 0);
    HDC dc = GetDC(nullptr);
    ok = GetDIBits(dc, source, 0, static_cast<UINT>(b.bmHeight), pixels->data(), &info, DIB_RGB_COLORS) == b.bmHeight;
    ReleaseDC(nullptr, dc);
    *width = b.bmWidth;
    *height = b.bmHeight;
  }
  DeleteObject(source);
  return ok;
}

HBITMAP bitmapOf(const std::vector<uint32_t>& pixels, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  return bitmap;
}

// The template's picture is the logo at 96 DPI, which the system neither
// scales nor smooths: the logo is scaled once to the dialog's DPI and
// centred on its frame (in pixels, in the dialog), and again when the
// dialog moves to a monitor of another DPI. Where that fails the picture
// shown before stays.
void setUpLogo(HWND dialog, int dpi, const RECT& frame) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  HWND picture = GetDlgItem(dialog, DIALOG_LOGO_PICTURE);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!picture || !loadPicture(instance, DIALOG_LOGO_BITMAP, &pixels, &width, &height)) return;
  const int toWidth = scaleForDpi(width, dpi), toHeight = scaleForDpi(height, dpi);
  if (toWidth != width || toHeight != height) pixels = scalePicture(pixels, width, height, toWidth, toHeight);
  const HBITMAP logo = pixels.empty() ? nullptr : bitmapOf(pixels, toWidth, toHeight);
  if (!logo) return;
  scaledLogo = logo;
  // The control takes the picture's size; the frame stays.
  const HGDIOBJ previous =
      reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo)));
  if (previous && previous != logo) DeleteObject(previous);
  SetWindowPos(picture, nullptr, (frame.left + frame.right - toWidth) / 2, (frame.top + frame.bottom - toHeight) / 2,
               toWidth, toHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The link shows what fits of the address, with an ellipsis; the tooltip
// shows all of it.
void setUpLinkTip(HWND dialog) {
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  linkTip =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, instance, nullptr);
  if (!linkTip) return;
  static std::wstring address;
  address = wide(dialogWebAddress);
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, DIALOG_LINK));
  tool.lpszText = address.data();
  SendMessageW(linkTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The frame the template gives the logo, as the system placed it.
RECT templateLogoFrame(HWND dialog) {
  const DialogRect& r = dialogControls[dialogControlIndex(DIALOG_LOGO_PICTURE)].rect;
  RECT frame = {r.x, r.y, r.x + r.width, r.y + r.height};
  MapDialogRect(dialog, &frame);
  return frame;
}

// Dialog units in pixels for a font, reckoned as the system reckons them
// when it lays a dialog out: the average width of the Latin letters and the
// font's height.
struct DialogUnits {
  int x = 0, y = 0;
  int left(int units) const { return MulDiv(units, x, 4); }
  int top(int units) const { return MulDiv(units, y, 8); }
};

DialogUnits unitsOf(HWND dialog, HFONT font) {
  DialogUnits units;
  HDC dc = GetDC(dialog);
  const HGDIOBJ old = SelectObject(dc, font);
  static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size = {};
  TEXTMETRICW metrics = {};
  if (GetTextExtentPoint32W(dc, letters, 52, &size) && GetTextMetricsW(dc, &metrics)) {
    units.x = static_cast<int>((size.cx / 26 + 1) / 2);
    units.y = static_cast<int>(metrics.tmHeight);
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return units;
}

// The dialog's font made for dpi, and its dialog units; null where it
// cannot be made.
HFONT fontForDpi(HWND dialog, int dpi, DialogUnits* units) {
  LOGFONTW face = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof face, &face);
  face.lfHeight = -MulDiv(DIALOG_FONT_POINTS, dpi, 72);
  face.lfWidth = 0;
  const HFONT font = CreateFontIndirectW(&face);
  if (!font) return nullptr;
  *units = unitsOf(dialog, font);
  if (units->x > 0 && units->y > 0) return font;
  DeleteObject(font);
  return nullptr;
}

// Before it suggests a rectangle for another DPI the system asks for the
// size there (per-monitor scaling, version 2): the template's in the units
// of the font for that DPI, with the frame at that DPI. False leaves the
// system's own, scaled in proportion.
bool sizeAtDpi(HWND dialog, int dpi, SIZE* size) {
  DialogUnits units;
  const HFONT font = dpi > 0 ? fontForDpi(dialog, dpi, &units) : nullptr;
  if (!font) return false;
  DeleteObject(font);
  RECT r = {0, 0, units.left(DIALOG_WIDTH), units.top(DIALOG_HEIGHT)};
  const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
  if (!(adjustForDpi && adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) &&
      !AdjustWindowRectEx(&r, style, FALSE, exStyle))
    return false;
  *size = {r.right - r.left, r.bottom - r.top};
  return true;
}

// Moved to a monitor of another DPI: the window takes the rectangle the
// system suggests, and the dialog is laid out again as it would have been
// had it opened there: its font made for that DPI, every control placed
// from the template in the units of that font, the logo scaled anew.
void moveToDpi(HWND dialog, int dpi, const RECT* suggested) {
  if (dpi <= 0) return;
  if (suggested) {
    SetWindowPos(dialog, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (dpi == shownDpi) return;
  DialogUnits units;
  const HFONT font = fontForDpi(dialog, dpi, &units);
  if (!font) return;
  shownDpi = dpi;
  // The children are in template order, frames and labels without an id too.
  RECT logoFrame = {};
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const DialogControl& c : dialogControls) {
    if (!child) break;
    const int x = units.left(c.rect.x), y = units.top(c.rect.y);
    const int width = units.left(c.rect.width), height = units.top(c.rect.height);
    if (c.id == DIALOG_LOGO_PICTURE) logoFrame = {x, y, x + width, y + height};
    SetWindowPos(child, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) != DIALOG_LINK) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  underlineLink(GetDlgItem(dialog, DIALOG_LINK), font);
  if (movedFont) DeleteObject(movedFont);
  movedFont = font;
  setUpLogo(dialog, dpi, logoFrame);
  InvalidateRect(dialog, nullptr, TRUE);
}

// Where the system would lay the dialog out again by itself (per-monitor
// scaling, version 2), it is kept from it: the dialog does it as above, the
// same on every version.
void keepLayoutToOurselves(HWND dialog) {
  using SetBehavior = BOOL(WINAPI*)(HWND, int, int);
  static const auto setBehavior = user32Function<SetBehavior>("SetDialogDpiChangeBehavior");
  constexpr int DISABLE_ALL = 1;  // DDC_DISABLE_ALL
  if (setBehavior) setBehavior(dialog, DISABLE_ALL, DISABLE_ALL);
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
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      HGDIOBJ oldFont = SelectObject(dc, linkFont);
      SetTextColor(dc, RGB(0, 0, 255));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      // The address is longer than the template's control at every DPI.
      DrawTextW(dc, text, length, &client, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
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
      setUpLinkTip(dialog);
      shownDpi = dialogDpi(dialog);
      setUpLogo(dialog, shownDpi, templateLogoFrame(dialog));
      keepLayoutToOurselves(dialog);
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
    case WM_GETDPISCALEDSIZE:
      if (!sizeAtDpi(dialog, static_cast<int>(wParam), reinterpret_cast<SIZE*>(lParam))) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DPICHANGED:
      moveToDpi(dialog, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return TRUE;
    case WM_DESTROY:
      DeleteObject(linkFont);
      linkFont = nullptr;
      if (linkTip) DestroyWindow(linkTip);
      linkTip = nullptr;
      if (scaledLogo) {
        SendDlgItemMessageW(dialog, DIALOG_LOGO_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0);
        DeleteObject(scaledLogo);
      }
      scaledLogo = nullptr;
      if (movedFont) DeleteObject(movedFont);
      movedFont = nullptr;
      shownDpi = 0;
      return 0;
    default:
      return 0;
  }
}

#include "platform/win32/config_dialog.h"

// Until the full dialog replaces this body, the dialog opens and OK or
// Cancel close it without saving.
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, 2);
    return TRUE;
  }
  return FALSE;
}

#pragma once
// The configuration dialog's procedure, run by the host on dialog 2003.
#include <windows.h>

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#pragma once
// The configuration dialog's parts beside its procedure: what shows the
// settings in the controls, the link control's window procedure, and the
// shell call that opens the web address.
#include <windows.h>

// Shows saverSettings in the combo box and the check boxes and enables the
// background controls when the background is shown.
void fillControls(HWND dialog);
// Clamps both speeds, positions both scroll bars and writes the read-out.
void refreshSliders(HWND dialog);
// Control 1021's window procedure: the address drawn as a link, the hand
// cursor over it, everything else as the static control does it.
LRESULT CALLBACK linkControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a click on the picture or the address calls: ShellExecuteA. A test
// puts its own function here to see the calls without opening a browser.
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
extern ShellExecuteFunction dialogShellExecute;

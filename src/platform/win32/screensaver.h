#pragma once
// What the saver host and the saver's own code offer each other: the host
// runs the command line, the windows and the message loop and calls
// ScreenSaverProc, RegisterDialogClasses and ScreenSaverConfigureDialog;
// the saver passes what it does not handle to DefScreenSaverProc.
#include <windows.h>

// The saver window's procedure: creation, the frame timer and destruction.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What the host does with every other message: in full-screen mode it
// closes the saver on input and keeps the cursor hidden.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Called before the configuration dialog runs; zero stops it.
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

constexpr const char* SAVER_CLASS_NAME = "WindowsScreenSaverClass";
constexpr const char* SAVER_TITLE = "Screen Saver";
constexpr const char* PREVIEW_TITLE = "Preview";

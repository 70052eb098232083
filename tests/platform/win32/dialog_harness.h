#pragma once
// Runs the configuration dialog as the host does, modally from orvae.scr's
// own dialog 2003 with ScreenSaverConfigureDialog, and lets a test act on it
// from inside its message loop; reads the controls back, keeps the calls to
// the shell, and reads and writes the registry through the saver's store.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/settings.h"

// The saver whose resources the dialog comes from (main loads it).
extern HMODULE saverModule;

// What DialogBoxParam returns when the script left the dialog open.
constexpr INT_PTR DIALOG_LEFT_OPEN = 99;

// Shows the dialog, runs script once it is up, and returns the dialog's
// result. The script ends the dialog (or posts what ends it); one that does
// not has the dialog closed after a few seconds with DIALOG_LEFT_OPEN.
INT_PTR runDialog(const std::function<void(HWND dialog)>& script);

// The controls.
HWND item(HWND dialog, int id);
std::string utf8(const wchar_t* text);
std::string windowText(HWND window);
std::vector<std::string> comboEntries(HWND dialog, int id);
int comboSelection(HWND dialog, int id);
bool checked(HWND dialog, int id);
bool enabled(HWND dialog, int id);
int scrollPosition(HWND dialog, int id);
// A request from a scroll bar to the dialog, as the bar sends it.
void scroll(HWND dialog, int id, int request, int thumb = 0);
// A click on a button or check box, as the user makes it (BM_CLICK).
void click(HWND dialog, int id);
// A mouse button going down and up on a control.
void mouseClick(HWND control);
// The DPI the window was laid out at: the monitor's where the system
// scales per monitor, else the system's.
int dpiOf(HWND window);
// The children in the order the system keeps them, which is the template's.
std::vector<HWND> children(HWND dialog);

// Calls the dialog made to the shell.
struct ShellCall {
  HWND window;
  bool noVerb, noParameters, noDirectory;
  std::string file;
  int show;
};
extern std::vector<ShellCall> shellCalls;
// What the recorded calls return: more than 32 is success.
extern INT_PTR shellResult;
void installShellRecorder();

// The registry through the saver's store.
void deleteSettingsKey();
bool settingsKeyExists();
void storeSettings(const SaverSettings& s);
// Every value as the store reads it: "Name=value" in record order, or
// "Name missing" for a value the store does not read as 4 bytes.
std::string storedSettings();
std::string describe(const SaverSettings& s);

#pragma once
// The command line of the X11 saver. Modes and conventions follow those of
// xscreensaver's display modules (single dash, double dash accepted too);
// every setting gets options from the one settings table, which override
// the per-user file for this run.
#include <cstdint>
#include <cstdio>

#include "base/validation.h"
#include "shell/settings.h"

enum X11Mode : int32_t {
  MODE_WINDOW = 0,      // a window of our own
  MODE_ROOT = 1,        // the root window
  MODE_WINDOW_ID = 2,   // a window someone else made
  MODE_FULLSCREEN = 3,  // our own saver on every monitor
};

enum X11Action : int32_t {
  ACTION_RUN = 0,
  ACTION_HELP = 1,
  ACTION_PRINT_XML = 2,       // the module description for xscreensaver
  ACTION_PRINT_SETTINGS = 3,  // the settings in force: the file with the options over it
};

struct X11Options {
  X11Action action = ACTION_RUN;
  X11Mode mode = MODE_WINDOW;
  bool modeGiven = false;
  unsigned long windowId = 0;  // MODE_WINDOW_ID
  bool fps = false;
  bool trace = false;
  bool noSettingsFile = false;    // the settings are the defaults and the options given
  const char* display = nullptr;  // null: $DISPLAY
};

// How a setting shows on the command line and in xscreensaver's settings
// dialog. The settings table knows names, ranges and controls; the words
// a user reads are the X11 host's, keyed by the table's override key.
struct SettingPresentation {
  const char* key;       // the settings table's override key, which is also the option name
  const char* label;     // dialog label
  const char* lowLabel;  // slider ends (scroll bars only)
  const char* highLabel;
  const char* const* valueNames;   // option values for a combo box, one per position from the minimum
  const char* const* valueLabels;  // and what the dialog shows for them
  const char* help;                // usage text
};

// The presentation of setting definition d; null when the host has none
// (a setting added to the table without one is caught by the tests and
// fails the description's generation).
const SettingPresentation* settingPresentation(const SettingDefinition& d);

// Options that are another spelling of a setting option.
struct SettingAlias {
  const char* option;
  const char* key;
  int32_t value;
};
extern const SettingAlias settingAliases[];
extern const int settingAliasCount;

// Parses argv. Setting options go straight into the settings override set
// (parseSettingOverride), so call clearSettingOverrides() first. Returns
// false with the reason for an unknown option, a missing or malformed
// value or one out of range.
bool parseX11Options(int argc, char** argv, X11Options* out, ValidationMessage* why);

// Where to draw, once XSCREENSAVER_WINDOW (given as envWindow, may be
// null) is taken into account: the window it names wins over -window and
// -root, as xscreensaver sets it for the modules it starts; -window-id and
// -fullscreen are asked for by name and keep their mode. False when the
// variable holds no window id.
bool resolveMode(const X11Options& options, const char* envWindow, X11Mode* mode, unsigned long* windowId,
                 ValidationMessage* why);

// A window id in decimal or 0x hex, nonzero, at most 32 bits.
bool parseWindowId(const char* text, unsigned long* out);

void writeUsage(FILE* to);

#pragma once
// orvae-settings' window: the configuration dialog's controls as GTK
// widgets, with the dialog rules deciding what every action does, a live
// preview beside them and a one-line message bar for the settings file's
// problems. The widgets' signal handlers below are the window's only way
// in; the tests drive them as the user would.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/gtk/checked_store.h"
#include "platform/gtk/preview.h"
#include "shell/dialog_rules.h"

class FileSettingsStore;

struct SettingsWindowOptions {
  // The file the settings live in; null: the settings store already
  // installed (tests), without file problems to report.
  FileSettingsStore* file = nullptr;
  // The saver for the preview; empty: no preview, previewMissing says why.
  std::string previewProgram;
  std::string previewMissing;
  // Leave the GTK main loop when the window closes.
  bool quitOnClose = false;
  // Opens the web address; null: the user's browser through gtk_show_uri.
  void (*openAddress)(GtkWindow* parent, const char* address, void* context) = nullptr;
  void* openAddressContext = nullptr;
  // ~/.xscreensaver: OK gives its Orvae entry the settings, and with "Use
  // Orvae as my screen saver" ticked adds and selects it. Empty: no such
  // box, the file is left alone.
  std::string xscreensaverFile;
  std::string xscreensaverProgram = "orvae";  // the program a new entry names
};

enum MessageKind : int32_t {
  MESSAGE_NONE = 0,
  MESSAGE_READ_PROBLEM = 1,  // the file could not be read in full: defaults shown
  MESSAGE_SAVE_FAILED = 2,
};

struct SettingsWindow {
  SettingsWindowOptions options;
  GtkWidget* window = nullptr;
  // Row for row of dialogControls: the widget that shows the control (a
  // frame, a label, a check box...).
  GtkWidget* controls[DIALOG_CONTROL_COUNT] = {};
  GtkWidget* messageBar = nullptr;
  GtkWidget* messageLabel = nullptr;
  MessageKind messageKind = MESSAGE_NONE;
  GtkWidget* previewArea = nullptr;
  GtkWidget* useXscreensaver = nullptr;  // "Use Orvae as my screen saver"
  Preview preview;

  DialogView view = {};
  std::unique_ptr<CheckedStore> store;
  SettingsStore* previousStore = nullptr;
  bool showingView = false;  // copying the view into the widgets
  int result = 0;            // DIALOG_RESULT_OK or _CANCEL once closed
  bool closed = false;
};

// Installs the checked store over options.file (or over the installed
// store), opens the dialog (loadSettings) and builds and shows the window.
void openSettingsWindow(SettingsWindow* w, const SettingsWindowOptions& options);

// Destroys the window if it is still open (as Cancel: nothing is saved),
// ends the preview and puts the previous store back.
void closeSettingsWindow(SettingsWindow* w);

// The widget of the control with this id, or null.
GtkWidget* settingsControl(const SettingsWindow* w, int32_t id);
// The widget of row `row` of dialogControls.
GtkWidget* settingsControlAt(const SettingsWindow* w, int row);
// The message bar's text; empty when hidden.
std::string settingsMessage(const SettingsWindow* w);

#pragma once
// The live preview: the saver itself (orvae -window-id) drawing into a
// window of ours inside a drawing area, showing settings that are not
// saved yet, passed as command-line overrides. A change of settings
// restarts it; it ends with the area, and with this process, however that
// ends (the child asks the kernel for SIGTERM when its parent dies).
#include <gtk/gtk.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/settings.h"

// The saver's command line for showing settings s in window xid.
std::vector<std::string> previewCommand(const std::string& program, unsigned long xid, const SaverSettings& s);

// The saver program: beside this one (the build tree, or a link in the
// programs folder), in the xscreensaver module folder, else found on PATH;
// empty when there is none.
std::string findSaverProgram();

// Waits after the last change before restarting the saver, so that a
// dragged slider restarts it once rather than at every step.
constexpr int PREVIEW_RESTART_DELAY_MS = 150;
// How long a saver may take to stop before it is killed.
constexpr int PREVIEW_STOP_TIMEOUT_MS = 1000;

struct Preview {
  GtkWidget* area = nullptr;  // GtkDrawingArea
  std::string program;        // empty: no preview, with reason in message
  unsigned long xwindow = 0;  // our child window the saver draws into
  unsigned long colormap = 0;

  pid_t pid = 0;  // the running saver, 0 when none
  guint childWatch = 0;
  guint errorWatch = 0;
  GIOChannel* errors = nullptr;
  std::string errorText;  // what the running saver wrote to standard error
  bool stopping = false;  // we asked it to end
  guint killTimer = 0;

  SaverSettings wanted = {};  // what the preview should show
  bool haveWanted = false;
  SaverSettings shown = {};  // what the running saver was started with
  guint restartTimer = 0;
  int starts = 0;  // savers started so far

  std::string message;  // shown in the area instead of the saver
};

// Builds the area's window when it is realized and starts the saver once it
// is mapped. program may be empty (no preview), with why as the message.
void previewAttach(Preview* p, GtkWidget* area, const std::string& program, const std::string& why);

// The settings to show: the saver restarts PREVIEW_RESTART_DELAY_MS after
// the last call that changes them.
void previewShow(Preview* p, const SaverSettings& s);

// Starts the saver now when a restart is pending (tests; a closing window).
void previewRestartNow(Preview* p);

// Ends the saver and waits for it (at most PREVIEW_STOP_TIMEOUT_MS, then
// kills it). The area stays.
void previewStop(Preview* p);

// Ends the saver and drops the area's window; the Preview can be attached
// again.
void previewDetach(Preview* p);

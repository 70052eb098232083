/*
 * Runs the saver as a child process that draws into an X11 window placed inside a GTK drawing
 * area. The Preview struct holds the whole state, and the GTK signal handlers, timers and child
 * watch all receive a pointer to it. previewShow only records the wanted settings and schedules a
 * restart; restart sends SIGTERM, and onSaverEnded starts the next saver with whatever is wanted
 * by then. A saver that ends unasked leaves a message, which onDraw paints while the child window
 * is unmapped. At most one saver runs at a time, because start returns while pid is set.
 */
#include "platform/gtk/preview.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/gtk/texts.h"
#include "platform/x11/glx_visual.h"

namespace {

constexpr size_t ERROR_TEXT_LIMIT = 4096;

// Compares raw bytes, so any difference at all makes the settings count as changed.
bool sameSettings(const SaverSettings& a, const SaverSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool isProgram(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// In the child, between fork and exec: end with the parent. If the parent
// has already gone, the request came too late; leave at once.
void endWithParent(gpointer parent) {
  // The death signal is set before exec and stays in force in the saver afterwards.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent))) _exit(1);
}

// A text and the saver exclude each other: the child window would cover the text, so it is
// unmapped while there is one and mapped again for an empty message.
void setMessage(Preview* p, const std::string& message) {
  p->message = message;
  if (p->xwindow && p->area && gtk_widget_get_realized(p->area)) {
    Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(p->area));
    if (message.empty()) {
      XMapWindow(display, p->xwindow);
    } else {
      XUnmapWindow(display, p->xwindow);
    }
    XFlush(display);
  }
  if (p->area) gtk_widget_queue_draw(p->area);
}

// Reads what the saver wrote to standard error without blocking.
void drainErrors(Preview* p) {
  // The limit is checked before appending, so one read may pass it: with 4095 bytes stored,
  // another 512 still go in, and 4607 is the most kept. Reading goes on beyond that, so that the
  // pipe never fills up and blocks the saver.
  if (!p->errors) return;
  int fd = g_io_channel_unix_get_fd(p->errors);
  char buffer[512];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    if (p->errorText.size() < ERROR_TEXT_LIMIT) p->errorText.append(buffer, static_cast<size_t>(n));
  }
}

// The watch holds its own reference to the channel, so it goes first; the unref after it is then
// the last one and closes the descriptor.
void closeErrors(Preview* p) {
  if (p->errorWatch) g_source_remove(p->errorWatch);
  p->errorWatch = 0;
  if (p->errors) g_io_channel_unref(p->errors);  // closes the descriptor
  p->errors = nullptr;
}

gboolean onErrorOutput(GIOChannel*, GIOCondition condition, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  drainErrors(p);
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    // Returning G_SOURCE_REMOVE ends this watch, so its id is cleared here and closeErrors will
    // not remove it a second time.
    p->errorWatch = 0;
    if (p->errors) g_io_channel_unref(p->errors);
    p->errors = nullptr;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// The last line the saver wrote, or empty.
std::string lastErrorLine(const std::string& text) {
  // For "A\nB\n" the end is index 2, the newline before it is at 1, and the result is "B".
  size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start + 1);
}

void start(Preview* p);

void clearKillTimer(Preview* p) {
  if (p->killTimer) g_source_remove(p->killTimer);
  p->killTimer = 0;
}

// Called by GLib once the child has been reaped. The pid must be 0 before start is called, since
// start refuses to run beside another saver, and the pipe is drained before it is closed so that
// the last line is not lost.
void onSaverEnded(GPid pid, gint status, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  g_spawn_close_pid(pid);
  p->pid = 0;
  p->childWatch = 0;
  clearKillTimer(p);
  drainErrors(p);
  closeErrors(p);
  if (p->stopping) {
    // Ended because we asked: a restart.
    p->stopping = false;
    start(p);
    return;
  }
  std::string line = lastErrorLine(p->errorText);
  char* text;
  if (!line.empty()) {
    text = g_strdup_printf(_("The preview ended: %s"), line.c_str());
  } else if (WIFSIGNALED(status)) {
    text = g_strdup_printf(_("The preview ended on signal %d."), WTERMSIG(status));
  } else {
    text = g_strdup_printf(_("The preview ended with exit status %d."), WEXITSTATUS(status));
  }
  setMessage(p, text);
  g_free(text);
}

gboolean onKillTimer(gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  p->killTimer = 0;
  // The pid still names our child: it is set to 0 as soon as the child watch reports the end.
  if (p->pid) kill(p->pid, SIGKILL);
  return G_SOURCE_REMOVE;
}

// Does nothing without a window, without settings to show, or while a saver runs, so callers need
// not check. After a failed spawn, starts stays unchanged and the reason is shown.
void start(Preview* p) {
  if (!p->xwindow || p->pid || !p->haveWanted) return;
  std::vector<std::string> words = previewCommand(p->program, p->xwindow, p->wanted);
  std::vector<char*> argv;
  // The pointers lead into words, which must stay unchanged until the spawn returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GPid pid = 0;
  int errorFd = -1;
  const pid_t self = getpid();
  // G_SPAWN_DO_NOT_REAP_CHILD is needed for the child watch, and it also makes the saver a direct
  // child, which the parent check in endWithParent relies on.
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                                endWithParent, GINT_TO_POINTER(self), &pid, nullptr, nullptr, &errorFd, &error)) {
    char* text = g_strdup_printf(_("The preview could not start: %s"), error->message);
    g_error_free(error);
    setMessage(p, text);
    g_free(text);
    return;
  }
  p->pid = pid;
  p->shown = p->wanted;
  ++p->starts;
  p->errorText.clear();
  // drainErrors reads until nothing is left; on a blocking pipe it would hang the window while the
  // saver runs.
  fcntl(errorFd, F_SETFL, fcntl(errorFd, F_GETFL) | O_NONBLOCK);
  p->errors = g_io_channel_unix_new(errorFd);
  g_io_channel_set_close_on_unref(p->errors, TRUE);
  p->errorWatch = g_io_add_watch(p->errors, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onErrorOutput, p);
  p->childWatch = g_child_watch_add(pid, onSaverEnded, p);
  if (!p->message.empty()) setMessage(p, "");
}

// Asks the running saver to end; onSaverEnded starts the next one.
void restart(Preview* p) {
  if (!p->xwindow) return;
  if (!p->pid) {
    start(p);
    return;
  }
  // Already showing these (a change that was undone), or ending for them.
  if (p->stopping || sameSettings(p->shown, p->wanted)) return;
  p->stopping = true;
  kill(p->pid, SIGTERM);
  p->killTimer = g_timeout_add(PREVIEW_STOP_TIMEOUT_MS, onKillTimer, p);
}

// The id is cleared first, because the source ends with this call and must not be removed again by
// cancelRestart.
gboolean onRestartTimer(gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  p->restartTimer = 0;
  restart(p);
  return G_SOURCE_REMOVE;
}

void cancelRestart(Preview* p) {
  if (p->restartTimer) g_source_remove(p->restartTimer);
  p->restartTimer = 0;
}

// The area's size in device pixels.
void areaSize(GtkWidget* area, int* width, int* height) {
  GtkAllocation a;
  gtk_widget_get_allocation(area, &a);
  // At scale 2 an area of 400 by 250 becomes 800 by 500. An empty side becomes 1, as X refuses
  // windows of size 0.
  int scale = gtk_widget_get_scale_factor(area);
  *width = a.width > 0 ? a.width * scale : 1;
  *height = a.height > 0 ? a.height * scale : 1;
}

// Each early return leaves xwindow at 0, which keeps start and previewShow from launching a saver.
void onRealize(GtkWidget* area, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  if (p->program.empty()) return;
  GdkWindow* window = gtk_widget_get_window(area);
  if (!GDK_IS_X11_WINDOW(window)) {
    setMessage(p, _("The preview needs an X11 display."));
    return;
  }
  // Our own window inside a native one: GTK never paints over it.
  gdk_window_ensure_native(window);
  Display* display = GDK_WINDOW_XDISPLAY(window);
  XVisualInfo visual;
  int screen = gdk_x11_screen_get_screen_number(gdk_window_get_screen(window));
  if (!findSaverVisual(display, screen, &visual)) {
    setMessage(p, _("The X server offers no OpenGL visual for the preview."));
    return;
  }
  int width, height;
  areaSize(area, &width, &height);
  GdkDisplay* gdkDisplay = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdkDisplay);
  p->colormap = XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone);
  XSetWindowAttributes attributes = {};
  attributes.colormap = p->colormap;
  attributes.background_pixel = 0;  // black in a TrueColor visual
  // The visual may differ from the parent's, and X then refuses a window without a colormap and
  // border pixel of its own.
  attributes.border_pixel = 0;
  p->xwindow =
      XCreateWindow(display, GDK_WINDOW_XID(window), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                    0, visual.depth, InputOutput, visual.visual, CWColormap | CWBackPixel | CWBorderPixel, &attributes);
  XMapWindow(display, p->xwindow);
  // X reports errors late: the sync brings them in while the trap is still set.
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdkDisplay)) {
    p->xwindow = 0;
    setMessage(p, _("The X server refused the preview's window."));
  }
}

void onSizeAllocate(GtkWidget* area, GdkRectangle*, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  if (!p->xwindow) return;
  int width, height;
  areaSize(area, &width, &height);
  Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(area));
  XResizeWindow(display, p->xwindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

// Settings given before the area had a window were only recorded by previewShow; this starts the
// first saver for them.
void onMap(GtkWidget*, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  cancelRestart(p);
  start(p);
}

void onUnrealize(GtkWidget*, gpointer data) { previewDetach(static_cast<Preview*>(data)); }

gboolean onDraw(GtkWidget* area, cairo_t* cr, gpointer data) {
  Preview* p = static_cast<Preview*>(data);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  if (p->message.empty()) return TRUE;
  const int width = gtk_widget_get_allocated_width(area), height = gtk_widget_get_allocated_height(area);
  PangoLayout* layout = gtk_widget_create_pango_layout(area, p->message.c_str());
  // Leaves 12 pixels free on each side: a width of 400 gives lines of at most 376.
  pango_layout_set_width(layout, (width - 24) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  int textWidth, textHeight;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_move_to(cr, 12, (height - textHeight) / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return TRUE;
}

}  // namespace

// Every setting is passed, so no stored value shows through. A check box becomes "-key" or
// "-no-key", any other control "-key" followed by its number; window 31 is written as "0x1f".
std::vector<std::string> previewCommand(const std::string& program, unsigned long xid, const SaverSettings& s) {
  char window[32];
  std::snprintf(window, sizeof window, "0x%lx", xid);
  std::vector<std::string> words = {program, "-window-id", window};
  for (const SettingDefinition& d : settingDefinitions) {
    const int32_t value = s.*d.field;
    if (d.control == CONTROL_CHECK_BOX) {
      words.push_back(value != 0 ? std::string("-") + d.key : std::string("-no-") + d.key);
    } else {
      words.push_back(std::string("-") + d.key);
      words.push_back(std::to_string(value));
    }
  }
  return words;
}

std::string findSaverProgram() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminator, so one byte was kept free for it. On failure n is -1 and the
  // search moves on.
  if (n > 0) {
    exe[n] = '\0';
    std::string path = exe;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      std::string beside = path.substr(0, slash + 1) + "orvae";
      if (isProgram(beside)) return beside;
    }
  }
  std::string module = std::string(ORVAE_SAVER_MODULE_DIR) + "/orvae";
  if (isProgram(module)) return module;
  char* found = g_find_program_in_path("orvae");
  std::string onPath = found ? found : "";
  g_free(found);
  return onPath;
}

// The handlers keep p, so it must outlive the area or at least its signals.
void previewAttach(Preview* p, GtkWidget* area, const std::string& program, const std::string& why) {
  p->area = area;
  p->program = program;
  p->message = program.empty() ? why : std::string();
  g_signal_connect_after(area, "realize", G_CALLBACK(onRealize), p);
  g_signal_connect(area, "size-allocate", G_CALLBACK(onSizeAllocate), p);
  g_signal_connect_after(area, "map", G_CALLBACK(onMap), p);
  g_signal_connect(area, "unrealize", G_CALLBACK(onUnrealize), p);
  g_signal_connect(area, "draw", G_CALLBACK(onDraw), p);
}

void previewShow(Preview* p, const SaverSettings& s) {
  p->wanted = s;
  p->haveWanted = true;
  if (p->program.empty() || !p->xwindow) return;
  if (p->starts == 0 && !p->pid) {
    // The first showing starts at once.
    start(p);
    return;
  }
  // Each call pushes the timer back. If the change was undone meanwhile, the running saver already
  // fits and no timer is set.
  cancelRestart(p);
  if (p->pid && !p->stopping && sameSettings(p->shown, s)) return;
  p->restartTimer = g_timeout_add(PREVIEW_RESTART_DELAY_MS, onRestartTimer, p);
}

void previewRestartNow(Preview* p) {
  if (!p->restartTimer) return;
  cancelRestart(p);
  restart(p);
}

// Blocks until the child is gone. The child watch is removed first: otherwise it would compete
// with waitpid for the exit status, and onSaverEnded could start another saver.
void previewStop(Preview* p) {
  cancelRestart(p);
  clearKillTimer(p);
  if (!p->pid) return;
  if (p->childWatch) g_source_remove(p->childWatch);
  p->childWatch = 0;
  kill(p->pid, SIGTERM);
  bool ended = false;
  // Polls every 5 ms, at most 200 times for the limit of 1000 ms.
  for (int waited = 0; waited < PREVIEW_STOP_TIMEOUT_MS && !ended; waited += 5) {
    ended = waitpid(p->pid, nullptr, WNOHANG) == p->pid;
    if (!ended) g_usleep(5000);
  }
  if (!ended) {
    kill(p->pid, SIGKILL);
    waitpid(p->pid, nullptr, 0);
  }
  g_spawn_close_pid(p->pid);
  p->pid = 0;
  p->stopping = false;
  closeErrors(p);
}

// The saver ends before its window is destroyed. Once the area is gone there is no display to ask,
// and the ids are merely forgotten.
void previewDetach(Preview* p) {
  previewStop(p);
  if (p->xwindow && p->area && gtk_widget_get_window(p->area)) {
    Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(p->area));
    GdkDisplay* gdkDisplay = gtk_widget_get_display(p->area);
    gdk_x11_display_error_trap_push(gdkDisplay);
    XDestroyWindow(display, p->xwindow);
    if (p->colormap) XFreeColormap(display, p->colormap);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  }
  p->xwindow = 0;
  p->colormap = 0;
}

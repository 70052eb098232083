#include "platform/gtk/settings_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gtk/texts.h"
#include "platform/gtk/xscreensaver_file.h"
#include "platform/posix/file_store.h"
#include "platform/posix/resources.h"
#include "runtime/platform_services.h"
#include "shell/settings.h"

// The 32-pixel icon as PNG, compiled into the X11 saver's library.
extern const unsigned char orvaeIconPng[];
extern const size_t orvaeIconPngSize;

namespace {

// The object-data key under which each widget carries its control's id, so that one handler can
// serve many widgets.
constexpr const char* CONTROL_ID_KEY = "orvae-control-id";
// Dialog units of indentation below which rows count as aligned, and the
// pixels one unit of indentation becomes.
constexpr int INDENT_THRESHOLD_DU = 4;
constexpr int PIXELS_PER_DU = 2;
// What a combo box's rectangle covers of its own row: the template's
// height includes the dropped-down list.
constexpr int COMBO_ROW_HEIGHT_DU = 14;

// Reads what tagControl stored; an untagged widget gives 0.
int32_t controlIdOf(gpointer widget) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), CONTROL_ID_KEY)); }

void tagControl(GtkWidget* widget, int32_t id) {
  g_object_set_data(G_OBJECT(widget), CONTROL_ID_KEY, GINT_TO_POINTER(id));
}

// ---------------------------------------------------------------------------
// The view into the widgets, and back

void showView(SettingsWindow* w) {
  // Setting a combo box or check box emits the same signals as a user's change. The flag makes
  // onComboChanged and onToggled ignore them, so that half-updated widgets are not read back into
  // the view. Sliders need no such guard, since gtk_range_set_value does not emit "change-value".
  w->showingView = true;
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControlState& s = w->view.controls[i];
    GtkWidget* widget = w->controls[i];
    gtk_widget_set_sensitive(widget, s.enabled);
    switch (dialogControls[i].kind) {
      case DIALOG_KIND_COMBO_BOX:
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), s.value);
        break;
      case DIALOG_KIND_CHECK_BOX:
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), s.value == DIALOG_CHECKED);
        break;
      case DIALOG_KIND_SCROLL_BAR:
        gtk_range_set_value(GTK_RANGE(widget), s.value);
        break;
      case DIALOG_KIND_READOUT:
        gtk_label_set_text(GTK_LABEL(widget), w->view.readout);
        break;
      default:
        break;
    }
  }
  w->showingView = false;
}

// Shows what the dialog holds now, saved or not. Calling it after every change is cheap, because
// previewShow gathers quick changes into one restart.
void updatePreview(SettingsWindow* w) {
  SaverSettings pending;
  dialogPendingSettings(w->view, &pending);
  previewShow(&w->preview, pending);
}

// Paths are bytes: what is not UTF-8 shows as \xNN rather than as
// replacement characters (or a warning from Pango).
std::string displayable(const std::string& text) {
  std::string out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* valid = nullptr;
    g_utf8_validate(p, end - p, &valid);
    out.append(p, valid);
    if (valid == end) break;
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*valid));
    out += escaped;
    p = valid + 1;
  }
  return out;
}

void setMessage(SettingsWindow* w, MessageKind kind, const std::string& text) {
  w->messageKind = kind;
  const std::string shown = displayable(text);
  gtk_label_set_text(GTK_LABEL(w->messageLabel), shown.c_str());
  // A message cut short by its line limit is whole in the tooltip.
  gtk_widget_set_tooltip_text(w->messageLabel, shown.c_str());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(w->messageBar),
                                kind == MESSAGE_SAVE_FAILED ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING);
  gtk_widget_set_visible(w->messageBar, kind != MESSAGE_NONE);
}

// Takes a format with one or two %s; with only one, the second argument is ignored. The text GLib
// allocates is copied and freed here.
std::string formatted(const char* format, const char* a, const char* b = nullptr) {
  char* text = g_strdup_printf(format, a, b);
  std::string s = text;
  g_free(text);
  return s;
}

// Longer paths keep their start and their end, which say the most.
constexpr size_t SHOWN_PATH_BYTES = 64;

// The file's path as users write it, with ~ for their home folder.
std::string shownPath(const SettingsWindow* w) {
  if (!w->options.file) return {};
  const char* path = w->options.file->path();
  const char* home = g_get_home_dir();
  const size_t length = home ? std::strlen(home) : 0;
  std::string shown = path;
  if (length > 1 && std::strncmp(path, home, length) == 0 && path[length] == '/')
    shown = formatted("~%s", path + length);
  if (shown.size() > SHOWN_PATH_BYTES) {
    // Cut between characters, not inside one.
    size_t head = SHOWN_PATH_BYTES / 3, tail = shown.size() - SHOWN_PATH_BYTES * 2 / 3;
    while (head > 0 && (static_cast<unsigned char>(shown[head]) & 0xC0) == 0x80) --head;
    while (tail < shown.size() && (static_cast<unsigned char>(shown[tail]) & 0xC0) == 0x80) ++tail;
    shown = shown.substr(0, head) + "\u2026" + shown.substr(tail);
  }
  return shown;
}

// The store's reason names the file again, which the message has already
// shown: there it is shown the same way.
std::string problemWithShownPath(const char* problem, const char* path, const std::string& shown) {
  std::string text = problem;
  const size_t at = path[0] ? text.find(path) : std::string::npos;
  if (at != std::string::npos) text.replace(at, std::strlen(path), shown);
  return text;
}

// One line about what of the settings file could not be read.
void reportReadProblems(SettingsWindow* w) {
  FileSettingsStore* file = w->options.file;
  if (file && !file->hasPath()) {
    setMessage(w, MESSAGE_READ_PROBLEM, _("No home folder is known, so the settings can be neither read nor saved."));
    return;
  }
  const std::string shown = shownPath(w);
  const char* path = shown.c_str();
  if (file && file->problem()[0]) {
    setMessage(
        w, MESSAGE_READ_PROBLEM,
        formatted(
            _("Could not read all of the settings file %s (%s); the settings missing from it show their defaults."),
            path, problemWithShownPath(file->problem(), file->messagePath(), shown).c_str()));
    return;
  }
  int count = 0;
  const std::string names = unreadableValueNames(w->store.get(), &count);
  if (count > 0) {
    const char* format =
        dngettext(TEXT_DOMAIN, "In the settings file %s, %s is not a 32-bit value: it shows its default.",
                  "In the settings file %s, %s are not 32-bit values: they show their defaults.",
                  static_cast<unsigned long>(count));
    setMessage(w, MESSAGE_READ_PROBLEM, formatted(format, path, names.c_str()));
  }
}

// The first folder on the way to path that exists but is no folder, or
// empty. The store does not say why its folders could not be made.
std::string blockingFile(const std::string& path) {
  // For "/a/b/c" this looks at "/a" and then "/a/b", never at the last part, which is the file
  // itself. The search starts at 1 to skip the root. The first part that cannot be examined ends
  // it with an empty result, and so does an empty path.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return folder;
  }
  return {};
}

void reportSaveFailure(SettingsWindow* w) {
  const std::string shown = shownPath(w);
  const char* path = shown.c_str();
  std::string reason;
  FileSettingsStore* file = w->options.file;
  if (file && !file->hasPath()) {
    // There is no path to name.
    setMessage(w, MESSAGE_SAVE_FAILED, _("No home folder is known, so the settings can be neither read nor saved."));
    return;
  }
  const FileSettingsStore::SaveRefusal refusal = file ? file->saveRefusal() : FileSettingsStore::SAVE_NOT_REFUSED;
  if (refusal == FileSettingsStore::SAVE_REFUSED_FILE_OWNER) {
    reason = _("it belongs to another user");
  } else if (refusal == FileSettingsStore::SAVE_REFUSED_LINK_OWNER) {
    reason = _("it is a link that belongs to another user");
  } else if (refusal == FileSettingsStore::SAVE_REFUSED_FOLDER_OWNER) {
    reason = _("its folder belongs to another user");
  } else if (std::string blocking = blockingFile(w->options.file ? w->options.file->path() : ""); !blocking.empty()) {
    // More use to the user than "Not a directory": which file is in the way.
    reason = formatted(_("%s is not a folder"), blocking.c_str());
  } else if (w->store->writeError()) {
    reason = g_strerror(w->store->writeError());
  } else {
    reason = _("the store refused it");
  }
  setMessage(w, MESSAGE_SAVE_FAILED,
             formatted(_("Could not save the settings to %s: %s. The file was left as it was."), path, reason.c_str()));
}

void finish(SettingsWindow* w, int result) {
  // Destroying the window below emits "destroy", and onDestroy calls finish again with a cancel.
  // Setting closed first makes that call return, so a result of OK survives and gtk_main_quit runs
  // once.
  if (w->closed) return;
  w->closed = true;
  w->result = result;
  // Waits for the saver to end while the window it draws into still exists.
  previewStop(&w->preview);
  if (w->window) gtk_widget_destroy(w->window);
  if (w->options.quitOnClose) gtk_main_quit();
}

void openAddress(SettingsWindow* w) {
  // A caller may supply its own way of opening the address; the browser is used only when there is
  // none.
  if (w->options.openAddress) {
    w->options.openAddress(GTK_WINDOW(w->window), dialogWebAddress, w->options.openAddressContext);
    return;
  }
  // Like the dialog, a browser that cannot be started is not reported.
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(w->window), dialogWebAddress, gtk_get_current_event_time(), &error)) {
    g_printerr("orvae-settings: cannot open %s: %s\n", dialogWebAddress, error->message);
    g_error_free(error);
  }
}

// After the settings file: the xscreensaver entry, so that its panel and
// this window show, and the daemon runs, the same choices.
bool updateXscreensaver(SettingsWindow* w) {
  if (w->options.xscreensaverFile.empty()) return true;
  const bool use = w->useXscreensaver && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->useXscreensaver));
  bool changed = false;
  ValidationMessage why;
  if (updateXscreensaverFile(w->options.xscreensaverFile, saverSettings, w->options.xscreensaverProgram, use, use,
                             &changed, &why))
    return true;
  setMessage(w, MESSAGE_SAVE_FAILED,
             formatted(_("The settings were saved, but xscreensaver's list was not changed: %s."), why.text));
  return false;
}

void command(SettingsWindow* w, int32_t id, int32_t notification) {
  if (w->closed) return;
  if (id == DIALOG_OK) w->store->resetWrite();
  switch (dialogCommand(&w->view, id, notification)) {
    case DIALOG_SHOW_VIEW:
      showView(w);
      updatePreview(w);
      break;
    case DIALOG_END_OK:
      if (!w->store->writeAsked() || !w->store->writeSucceeded()) {
        reportSaveFailure(w);
        return;
      }
      if (!updateXscreensaver(w)) return;
      finish(w, DIALOG_RESULT_OK);
      break;
    case DIALOG_END_CANCEL:
      finish(w, DIALOG_RESULT_CANCEL);
      break;
    case DIALOG_OPEN_ADDRESS:
      openAddress(w);
      break;
    case DIALOG_NOTHING:
      break;
  }
}

// ---------------------------------------------------------------------------
// Signal handlers

void onComboChanged(GtkComboBox* combo, gpointer data) {
  // The view is shown again in full, not just this widget, because one change may alter the
  // readout or which controls are enabled.
  SettingsWindow* w = static_cast<SettingsWindow*>(data);
  if (w->showingView) return;
  dialogSetControl(&w->view, controlIdOf(combo), gtk_combo_box_get_active(combo));
  showView(w);
  updatePreview(w);
}

void onToggled(GtkToggleButton* box, gpointer data) {
  SettingsWindow* w = static_cast<SettingsWindow*>(data);
  // True while showView itself sets the box.
  if (w->showingView) return;
  dialogSetControl(&w->view, controlIdOf(box), gtk_toggle_button_get_active(box) ? DIALOG_CHECKED : DIALOG_UNCHECKED);
  showView(w);
  updatePreview(w);
}

// GTK's scroll types as the dialog's scroll-bar requests. GTK hands
// horizontal moves over as backward and forward; the arrows that mean up
// and down follow the value GTK proposes.
ScrollRequest scrollRequestOf(GtkScrollType type, double proposed, double current) {
  switch (type) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_LEFT:
      return SCROLL_LINE_LEFT;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_RIGHT:
      return SCROLL_LINE_RIGHT;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_LEFT:
      return SCROLL_PAGE_LEFT;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_RIGHT:
      return SCROLL_PAGE_RIGHT;
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_DOWN:
      // With a current value of 50, a proposed 49 is a move to the left and a proposed 51 one to
      // the right.
      return proposed < current ? SCROLL_LINE_LEFT : SCROLL_LINE_RIGHT;
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_DOWN:
      return proposed < current ? SCROLL_PAGE_LEFT : SCROLL_PAGE_RIGHT;
    case GTK_SCROLL_JUMP:  // a drag, a click in the trough, the wheel
      // Only the position says where such a move goes; onChangeValue passes it along as the thumb.
      return SCROLL_THUMB_TRACK;
    case GTK_SCROLL_START:
      return SCROLL_TO_LEFT;
    case GTK_SCROLL_END:
      return SCROLL_TO_RIGHT;
    default:
      return SCROLL_END;
  }
}

gboolean onChangeValue(GtkRange* range, GtkScrollType type, double value, gpointer data) {
  SettingsWindow* w = static_cast<SettingsWindow*>(data);
  // The conversion to int32_t below is defined only for values in range, so a huge proposal such
  // as 1e12 is cut to 2147483647. NaN would pass through the clamp and is turned into 0 first.
  // Within the range the value is rounded: 49.6 becomes 50.
  const double bounded = std::isnan(value) ? 0.0 : std::clamp(value, double{INT32_MIN}, double{INT32_MAX});
  const int32_t thumb = static_cast<int32_t>(std::lround(bounded));
  // The range still holds its old value here, which scrollRequestOf needs for telling the
  // direction.
  dialogScroll(&w->view, controlIdOf(range), scrollRequestOf(type, value, gtk_range_get_value(range)), thumb);
  showView(w);
  updatePreview(w);
  return TRUE;  // the view, not GTK, sets the position
}

void onButtonClicked(GtkButton* button, gpointer data) {
  command(static_cast<SettingsWindow*>(data), controlIdOf(button), DIALOG_CLICKED);
}

// A press on the picture or the link: the first of a series is a click,
// the second a double click, which opens nothing more.
void onPressed(GtkGestureMultiPress* gesture, gint presses, gdouble, gdouble, gpointer data) {
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
  // GTK goes on counting quick presses, so a third and later ones are dropped rather than sent as
  // double clicks.
  if (presses > 2) return;
  command(static_cast<SettingsWindow*>(data), controlIdOf(widget),
          presses == 1 ? DIALOG_CLICKED : DIALOG_DOUBLE_CLICKED);
}

gboolean onLinkKey(GtkWidget* link, GdkEventKey* event, gpointer data) {
  // Enter and the space bar, on the keypad too, act like a click. Other keys return FALSE, so that
  // Tab, for one, still moves the focus.
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_space &&
      event->keyval != GDK_KEY_KP_Space)
    return FALSE;
  command(static_cast<SettingsWindow*>(data), controlIdOf(link), DIALOG_CLICKED);
  return TRUE;
}

gboolean onLinkDraw(GtkWidget* link, cairo_t* cr, gpointer) {
  // An event box draws no focus mark of its own. The handler is connected after the default
  // drawing, which puts the mark on top of the label.
  if (gtk_widget_has_visible_focus(link)) {
    gtk_render_focus(gtk_widget_get_style_context(link), cr, 0, 0, gtk_widget_get_allocated_width(link),
                     gtk_widget_get_allocated_height(link));
  }
  return FALSE;
}

void onClickableRealize(GtkWidget* widget, gpointer) {
  // The cursor belongs to the GDK window, which exists only once the widget is realized. A cursor
  // theme may lack this one; the usual cursor then stays.
  GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
  if (!hand) return;
  gdk_window_set_cursor(gtk_widget_get_window(widget), hand);
  g_object_unref(hand);
}

// Treats the close button as Cancel. TRUE keeps GTK from destroying the window itself, which is
// left to finish.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  command(static_cast<SettingsWindow*>(data), DIALOG_CANCEL, DIALOG_CLICKED);
  return TRUE;
}

gboolean onWindowKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  // Other keys go on to GTK, which passes them to the focused widget.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  command(static_cast<SettingsWindow*>(data), DIALOG_CANCEL, DIALOG_CLICKED);
  return TRUE;
}

void onDestroy(GtkWidget*, gpointer data) {
  // Clears every pointer to a widget that is going away, so that later calls such as
  // settingsControl and settingsMessage find null rather than freed memory. When finish caused
  // this, its second call below returns at once.
  SettingsWindow* w = static_cast<SettingsWindow*>(data);
  w->window = nullptr;
  w->messageBar = w->messageLabel = w->previewArea = nullptr;
  w->preview.area = nullptr;
  for (GtkWidget*& c : w->controls) c = nullptr;
  // Destroyed from outside: nothing was saved.
  finish(w, DIALOG_RESULT_CANCEL);
}

// ---------------------------------------------------------------------------
// Building

GdkPixbuf* logoPixbuf() {
  // The caller owns the result, and gets null when the picture cannot be loaded or is empty.
  BitmapPixels bitmap;
  if (!loadPlatformBitmap(DIALOG_LOGO_BITMAP, 0, 0, &bitmap) || bitmap.width <= 0 || bitmap.height <= 0) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.width, bitmap.height);
  if (!pixbuf) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // GdkPixbuf may pad its rows while the source rows are packed, so the copy goes row by row. A
  // width of 33 takes 99 bytes in the source but 100 in the pixbuf.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const size_t rowBytes = static_cast<size_t>(bitmap.width) * 3;
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * stride, &bitmap.rgb[y * rowBytes], rowBytes);
  return pixbuf;
}

// Wraps a picture or label, which have no window of their own, in an event box that can receive
// presses and show a hand cursor. The box carries the id, since onPressed asks the gesture for its
// widget.
GtkWidget* clickable(SettingsWindow* w, GtkWidget* child, int32_t id) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), TRUE);
  gtk_container_add(GTK_CONTAINER(box), child);
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  tagControl(box, id);
  GtkGesture* press = gtk_gesture_multi_press_new(box);
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
  g_signal_connect(press, "pressed", G_CALLBACK(onPressed), w);
  // In GTK 3 a widget does not own its gestures: this ties the gesture's life to the box, which
  // releases it when it goes.
  g_object_set_data_full(G_OBJECT(box), "orvae-press", press, g_object_unref);
  g_signal_connect_after(box, "realize", G_CALLBACK(onClickableRealize), nullptr);
  char* tip = g_strdup_printf(_("Open %s in the web browser"), dialogWebAddress);
  gtk_widget_set_tooltip_text(box, tip);
  g_free(tip);
  return box;
}

// Makes the widget for one row of the table and connects its handler. It places nothing: build
// decides later where the widget goes.
GtkWidget* makeControl(SettingsWindow* w, int row) {
  const DialogControl& c = dialogControls[row];
  const char* text = controlText(row);
  GtkWidget* widget = nullptr;
  switch (c.kind) {
    case DIALOG_KIND_GROUP_BOX:
      widget = gtk_frame_new(text);
      break;
    case DIALOG_KIND_LABEL:
    case DIALOG_KIND_READOUT: {
      widget = gtk_label_new(text);
      gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
      if (c.kind == DIALOG_KIND_READOUT) {
        // Fixed-width digits, so "[  1]" and "[100]" line up.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_family_new("monospace"));
        gtk_label_set_attributes(GTK_LABEL(widget), attributes);
        pango_attr_list_unref(attributes);
      }
      break;
    }
    case DIALOG_KIND_COMBO_BOX:
      widget = gtk_combo_box_text_new();
      // The entries go in table order, so the active index GTK reports is the value the view
      // holds.
      for (int i = 0; i < DIALOG_CHARACTER_ENTRY_COUNT; ++i)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), characterEntryText(i));
      g_signal_connect(widget, "changed", G_CALLBACK(onComboChanged), w);
      break;
    case DIALOG_KIND_SCROLL_BAR:
      widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, c.setting->minimum, c.setting->maximum,
                                        SCROLL_LINE_STEP);
      // The same step sizes as the dialog's scroll requests, so GTK's proposed value and the
      // view's own step agree in size.
      gtk_range_set_increments(GTK_RANGE(widget), SCROLL_LINE_STEP, SCROLL_PAGE_STEP);
      gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
      gtk_widget_set_hexpand(widget, TRUE);
      gtk_widget_set_size_request(widget, 150, -1);
      g_signal_connect(widget, "change-value", G_CALLBACK(onChangeValue), w);
      break;
    case DIALOG_KIND_CHECK_BOX:
      widget = gtk_check_button_new_with_label(text);
      g_signal_connect(widget, "toggled", G_CALLBACK(onToggled), w);
      break;
    case DIALOG_KIND_PICTURE: {
      GdkPixbuf* logo = logoPixbuf();
      // Without the logo an empty image takes its place, so that the row in the table still has a
      // widget.
      GtkWidget* image = logo ? gtk_image_new_from_pixbuf(logo) : gtk_image_new();
      if (logo) g_object_unref(logo);
      widget = clickable(w, image, c.id);
      break;
    }
    case DIALOG_KIND_LINK: {
      GtkWidget* label = gtk_label_new(nullptr);
      // Blue and underlined, as the dialog draws its address.
      char* markup = g_markup_printf_escaped("<span foreground=\"#0000ff\" underline=\"single\">%s</span>", text);
      gtk_label_set_markup(GTK_LABEL(label), markup);
      g_free(markup);
      widget = clickable(w, label, c.id);
      // Lets Tab reach the link; without the focus, onLinkKey would receive no keys.
      gtk_widget_set_can_focus(widget, TRUE);
      g_signal_connect(widget, "key-press-event", G_CALLBACK(onLinkKey), w);
      g_signal_connect_after(widget, "draw", G_CALLBACK(onLinkDraw), nullptr);
      break;
    }
    case DIALOG_KIND_NOTICE: {
      widget = gtk_frame_new(nullptr);
      gtk_frame_set_shadow_type(GTK_FRAME(widget), GTK_SHADOW_IN);
      GtkWidget* label = gtk_label_new(text);
      gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
      gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      g_object_set(label, "margin", 4, nullptr);
      gtk_container_add(GTK_CONTAINER(widget), label);
      break;
    }
    case DIALOG_KIND_DEFAULT_BUTTON:
    case DIALOG_KIND_BUTTON:
      widget = gtk_button_new_with_label(text);
      g_signal_connect(widget, "clicked", G_CALLBACK(onButtonClicked), w);
      break;
  }
  // Done for every kind, as the handlers know a widget only by this id.
  tagControl(widget, c.id);
  return widget;
}

// Cuts a combo box of, say, height 80 down to 14, so that its list does not overlap the rows below
// and pull them into one row in arrangeRows.
DialogRect rowRect(int row) {
  DialogRect r = dialogControls[row].rect;
  if (dialogControls[row].kind == DIALOG_KIND_COMBO_BOX) r.height = std::min<int16_t>(r.height, COMBO_ROW_HEIGHT_DU);
  return r;
}

// Tests only the top left corner of inner. The left and top edges of outer belong to it, the right
// and bottom ones do not: with x 10 and width 100, positions 10 to 109 are inside.
bool inside(const DialogRect& inner, const DialogRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x < outer.x + outer.width &&
         inner.y < outer.y + outer.height;
}

bool isButton(int row) {
  return dialogControls[row].kind == DIALOG_KIND_BUTTON || dialogControls[row].kind == DIALOG_KIND_DEFAULT_BUTTON;
}

// The template's arrangement of some controls as GTK rows: controls whose
// rectangles share height form one row, left to right; a row set in from
// the others keeps its indentation.
GtkWidget* arrangeRows(SettingsWindow* w, const std::vector<int>& members) {
  std::vector<std::vector<int>> rows;
  std::vector<std::pair<int, int>> spans;  // top and bottom of each row
  for (int m : members) {
    const DialogRect r = rowRect(m);
    bool placed = false;
    for (size_t k = 0; k < rows.size() && !placed; ++k) {
      // With a row spanning 20 to 28, a control from 18 to 32 overlaps it and widens the span to
      // 18 to 32. One that begins at 28 only touches it and starts a new row.
      if (r.y < spans[k].second && r.y + r.height > spans[k].first) {
        rows[k].push_back(m);
        spans[k] = {std::min<int>(spans[k].first, r.y), std::max<int>(spans[k].second, r.y + r.height)};
        placed = true;
      }
    }
    if (!placed) {
      rows.push_back({m});
      spans.push_back({r.y, r.y + r.height});
    }
  }
  int left = INT_MAX;
  for (int m : members) left = std::min<int>(left, dialogControls[m].rect.x);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  std::vector<size_t> order(rows.size());
  // Sorts indices instead of the rows, because rows and spans are two vectors that must keep
  // matching.
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
  for (size_t k : order) {
    std::vector<int>& row = rows[k];
    std::stable_sort(row.begin(), row.end(),
                     [](int a, int b) { return dialogControls[a].rect.x < dialogControls[b].rect.x; });
    // A control alone in its row goes straight into the column; only two or more need a box around
    // them.
    GtkWidget* line = w->controls[row[0]];
    if (row.size() > 1) {
      line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      for (int m : row) {
        // Sliders take up the spare width, and the other controls keep their natural size.
        const bool grows = dialogControls[m].kind == DIALOG_KIND_SCROLL_BAR;
        gtk_box_pack_start(GTK_BOX(line), w->controls[m], grows, grows, 0);
      }
    }
    // Measured from the leftmost member. With left at 14, a row at 24 is set in by 10 units, or 20
    // pixels, while one at 17 is only 3 units in and counts as aligned.
    const int indent = dialogControls[row[0]].rect.x - left;
    if (indent >= INDENT_THRESHOLD_DU) gtk_widget_set_margin_start(line, indent * PIXELS_PER_DU);
    gtk_box_pack_start(GTK_BOX(column), line, FALSE, FALSE, 0);
  }
  return column;
}

void setWindowIcon(GtkWindow* window) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "orvae")) {
    gtk_window_set_icon_name(window, "orvae");
    return;
  }
  // Not installed (the build tree): the icon compiled in.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, orvaeIconPng, orvaeIconPngSize, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The loader owns this pixbuf. The window takes its own reference, so the loader can be
    // released afterwards.
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
  g_object_unref(loader);
}

void build(SettingsWindow* w) {
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w->window);
  gtk_window_set_title(window, windowTitleText());
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  setWindowIcon(window);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(onDelete), w);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(onWindowKey), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(onDestroy), w);

  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) w->controls[i] = makeControl(w, i);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  g_object_set(content, "margin", 12, nullptr);
  gtk_container_add(GTK_CONTAINER(w->window), content);

  w->messageBar = gtk_info_bar_new();
  w->messageLabel = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(w->messageLabel), TRUE);
  // A path is one long word: broken anywhere, and at most a few lines.
  gtk_label_set_line_wrap_mode(GTK_LABEL(w->messageLabel), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_ellipsize(GTK_LABEL(w->messageLabel), PANGO_ELLIPSIZE_END);
  gtk_label_set_lines(GTK_LABEL(w->messageLabel), 4);
  gtk_label_set_max_width_chars(GTK_LABEL(w->messageLabel), 70);
  gtk_label_set_xalign(GTK_LABEL(w->messageLabel), 0.0f);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(w->messageBar))), w->messageLabel);
  gtk_widget_set_no_show_all(w->messageBar, TRUE);
  gtk_widget_show(w->messageLabel);
  gtk_box_pack_start(GTK_BOX(content), w->messageBar, FALSE, FALSE, 0);

  GtkWidget* columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_pack_start(GTK_BOX(content), columns, TRUE, TRUE, 0);
  GtkWidget* left = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  GtkWidget* right = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_box_pack_start(GTK_BOX(columns), left, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(columns), right, TRUE, TRUE, 0);

  // The group boxes and what lies inside them go left, in template order.
  std::vector<bool> placed(DIALOG_CONTROL_COUNT, false);
  for (int g = 0; g < DIALOG_CONTROL_COUNT; ++g) {
    if (dialogControls[g].kind != DIALOG_KIND_GROUP_BOX) continue;
    std::vector<int> members;
    for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
      if (i != g && !placed[i] && dialogControls[i].kind != DIALOG_KIND_GROUP_BOX &&
          inside(dialogControls[i].rect, dialogControls[g].rect)) {
        members.push_back(i);
        placed[i] = true;
      }
    }
    GtkWidget* rows = arrangeRows(w, members);
    g_object_set(rows, "margin", 8, nullptr);
    gtk_container_add(GTK_CONTAINER(w->controls[g]), rows);
    gtk_box_pack_start(GTK_BOX(left), w->controls[g], FALSE, FALSE, 0);
    placed[g] = true;
  }

  // The preview heads the right column, above the logo and the address.
  GtkWidget* previewFrame = gtk_frame_new(_("Preview"));
  w->previewArea = gtk_drawing_area_new();
  gtk_widget_set_size_request(w->previewArea, 400, 250);
  gtk_widget_set_vexpand(w->previewArea, TRUE);
  g_object_set(w->previewArea, "margin", 6, nullptr);
  gtk_container_add(GTK_CONTAINER(previewFrame), w->previewArea);
  gtk_box_pack_start(GTK_BOX(right), previewFrame, TRUE, TRUE, 0);
  previewAttach(&w->preview, w->previewArea, w->options.previewProgram, w->options.previewMissing);

  std::vector<int> rest;
  int notice = -1;
  std::vector<int> buttons;
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (placed[i]) continue;
    if (isButton(i)) {
      buttons.push_back(i);
    } else if (dialogControls[i].kind == DIALOG_KIND_NOTICE) {
      notice = i;
    } else {
      rest.push_back(i);
    }
  }
  gtk_box_pack_start(GTK_BOX(right), arrangeRows(w, rest), FALSE, FALSE, 0);
  if (!w->options.xscreensaverFile.empty()) {
    w->useXscreensaver = gtk_check_button_new_with_label(_("Use Orvae as my screen saver (xscreensaver)"));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->useXscreensaver),
                                 xscreensaverRunsOrvae(w->options.xscreensaverFile));
    gtk_widget_set_tooltip_text(w->useXscreensaver,
                                _("On OK, adds Orvae to ~/.xscreensaver and makes it the one screen saver it runs"));
    gtk_box_pack_start(GTK_BOX(right), w->useXscreensaver, FALSE, FALSE, 0);
  }
  if (notice >= 0) gtk_box_pack_start(GTK_BOX(content), w->controls[notice], FALSE, FALSE, 0);

  // GTK's order: the dialog's own commands at the end, the default button
  // last; the default-settings button apart at the start.
  GtkWidget* buttonBox = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttonBox), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttonBox), 6);
  std::stable_sort(buttons.begin(), buttons.end(), [](int a, int b) {
    return (dialogControls[a].kind == DIALOG_KIND_DEFAULT_BUTTON) <
           (dialogControls[b].kind == DIALOG_KIND_DEFAULT_BUTTON);
  });
  for (int b : buttons) {
    gtk_container_add(GTK_CONTAINER(buttonBox), w->controls[b]);
    if (dialogControls[b].id == DIALOG_DEFAULTS)
      gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(buttonBox), w->controls[b], TRUE);
  }
  gtk_box_pack_start(GTK_BOX(content), buttonBox, FALSE, FALSE, 0);
  for (int b : buttons) {
    if (dialogControls[b].kind != DIALOG_KIND_DEFAULT_BUTTON) continue;
    gtk_widget_set_can_default(w->controls[b], TRUE);
    gtk_window_set_default(window, w->controls[b]);
  }
}

}  // namespace

void openSettingsWindow(SettingsWindow* w, const SettingsWindowOptions& options) {
  w->options = options;
  w->previousStore = settingsStore();
  w->store = std::make_unique<CheckedStore>(options.file ? options.file : w->previousStore);
  setSettingsStore(w->store.get());
  installPosixPlatformServices();  // the logo picture
  dialogOpen(&w->view);
  // Under xscreensaver its entry is what runs, and its panel may have
  // changed it since this window last saved: shown here, both agree.
  SaverSettings running;
  if (!options.xscreensaverFile.empty() && entrySettings(options.xscreensaverFile, &running)) {
    saverSettings = running;
    dialogShowSettings(&w->view);
  }
  build(w);
  showView(w);
  reportReadProblems(w);
  updatePreview(w);
  gtk_widget_show_all(w->window);
  // The first tab stop, as the dialog has it.
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (dialogControls[i].kind == DIALOG_KIND_COMBO_BOX) gtk_widget_grab_focus(w->controls[i]);
  }
}

// Must run before w is freed, because the global settings store points at an object w owns. A
// window still open is closed as cancelled; otherwise the earlier result stays.
void closeSettingsWindow(SettingsWindow* w) {
  if (w->window) finish(w, DIALOG_RESULT_CANCEL);
  previewDetach(&w->preview);
  // If someone has installed another store since, that one is left in place.
  if (settingsStore() == w->store.get()) setSettingsStore(w->previousStore);
}

// Null for an id the table does not have, and for every id once the window is destroyed.
GtkWidget* settingsControl(const SettingsWindow* w, int32_t id) {
  const int row = dialogControlIndex(id);
  return row < 0 ? nullptr : w->controls[row];
}

GtkWidget* settingsControlAt(const SettingsWindow* w, int row) {
  return row >= 0 && row < DIALOG_CONTROL_COUNT ? w->controls[row] : nullptr;
}

std::string settingsMessage(const SettingsWindow* w) {
  // The kind outlives the window, so the label is checked as well. The text belongs to the label
  // and is returned as a copy.
  if (w->messageKind == MESSAGE_NONE || !w->messageLabel) return {};
  return gtk_label_get_text(GTK_LABEL(w->messageLabel));
}

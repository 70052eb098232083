#include "gtk_window_fixture.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gtk_probe.h"

bool privateMountsReady = false;

namespace fs = std::filesystem;

namespace {

void openAddressHook(GtkWindow*, const char* address, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(address);
}

GdkDevice* pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }
GdkDevice* keyboard() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }

}  // namespace

void SettingsWindowTest::SetUp() {
  char pattern[] = "/tmp/orvae-gtk-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  path = root / "config" / "Kestavo" / "Orvae SS OpenGL Type.reg";
  clearSettingOverrides();
  file = std::make_unique<FileSettingsStore>(path.c_str());
}

void SettingsWindowTest::TearDown() {
  if (window) closeSettingsWindow(window.get());
  pump();
  window.reset();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void SettingsWindowTest::writeSettings(const SaverSettings& s) {
  StoredValue values[SETTING_COUNT];
  for (int i = 0; i < SETTING_COUNT; ++i) values[i] = {settingDefinitions[i].storeName, s.*settingDefinitions[i].field};
  char text[2048];
  size_t size = formatSettingsFile(text, sizeof text, values, SETTING_COUNT);
  ASSERT_GT(size, 0u);
  writeText(std::string(text, size));
}

void SettingsWindowTest::writeText(const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string SettingsWindowTest::fileText() const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SettingsWindowTest::stored(SaverSettings* out) const {
  auto reader = std::make_unique<FileSettingsStore>(path.c_str());
  if (!reader->openKey()) return false;
  for (const SettingDefinition& d : settingDefinitions) {
    int32_t value = 0;
    uint32_t length = 0;
    out->*d.field = reader->readValue(d.storeName, &value, &length) && length == 4 ? value : INT32_MIN;
  }
  reader->closeKey();
  return true;
}

void SettingsWindowTest::expectStored(const SaverSettings& s) const {
  SaverSettings got{};
  ASSERT_TRUE(stored(&got)) << "no settings key in " << path;
  for (const SettingDefinition& d : settingDefinitions) EXPECT_EQ(got.*d.field, s.*d.field) << d.storeName;
}

void SettingsWindowTest::open(const std::string& previewProgram, const std::string& xscreensaverFile) {
  SettingsWindowOptions options;
  options.xscreensaverFile = xscreensaverFile;
  options.file = file.get();
  options.previewProgram = previewProgram;
  options.previewMissing = "no preview in this test";
  options.openAddress = openAddressHook;
  options.openAddressContext = &addressesOpened;
  window = std::make_unique<SettingsWindow>();
  openSettingsWindow(window.get(), options);
  pump();
}

void SettingsWindowTest::pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

int SettingsWindowTest::comboShown() const { return gtk_combo_box_get_active(GTK_COMBO_BOX(control(COMBO))); }

int SettingsWindowTest::scaleShown(int32_t id) const {
  return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(control(id)))));
}

bool SettingsWindowTest::checkShown(int32_t id) const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control(id)));
}

bool SettingsWindowTest::sensitive(int32_t id) const { return gtk_widget_get_sensitive(control(id)); }

std::string SettingsWindowTest::readoutShown() const { return gtk_label_get_text(GTK_LABEL(control(READOUT))); }

void SettingsWindowTest::expectShown(const SaverSettings& s) const {
  EXPECT_EQ(comboShown(), s.characterType);
  EXPECT_EQ(scaleShown(SPEED), s.animationSpeed);
  char readout[16];
  std::snprintf(readout, sizeof readout, "[%3d]", s.animationSpeed);
  EXPECT_EQ(readoutShown(), readout);
  EXPECT_EQ(scaleShown(INTERVAL), s.bgSpeed);
  EXPECT_EQ(checkShown(WHITE), s.characterColor != 0);
  EXPECT_EQ(checkShown(BACKGROUND), s.displayBG != 0);
  EXPECT_EQ(checkShown(FIT), s.adjustBG != 0);
  EXPECT_EQ(checkShown(FADE), s.crossFade != 0);
  EXPECT_EQ(checkShown(LOGO), s.displayLogo != 0);
}

void SettingsWindowTest::moveSlider(int32_t id, GtkScrollType type) {
  g_signal_emit_by_name(control(id), "move-slider", type);
  pump();
}

void SettingsWindowTest::dragSlider(int32_t id, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(control(id), "change-value", GTK_SCROLL_JUMP, value, &handled);
  pump();
}

void SettingsWindowTest::clickCheck(int32_t id) {
  gtk_button_clicked(GTK_BUTTON(control(id)));
  pump();
}

void SettingsWindowTest::chooseCharacter(int position) {
  gtk_combo_box_set_active(GTK_COMBO_BOX(control(COMBO)), position);
  pump();
}

void SettingsWindowTest::clickButton(int32_t id) {
  gtk_button_clicked(GTK_BUTTON(control(id)));
  pump();
}

// Button presses as the X server reports them: each press and release,
// close together in time and place, so that GTK counts a series.
void SettingsWindowTest::pressOn(int32_t id, int presses) {
  GtkWidget* widget = control(id);
  // GTK counts presses into a series until its double-click time has
  // passed on the clock: let the last series end first.
  gint doubleClickTime = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickTime, nullptr);
  waitUntil([] { return false; }, doubleClickTime + 50, true);
  static guint32 time = 1000;
  time += 10000;
  for (int i = 0; i < presses; ++i) {
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
      event->button.send_event = TRUE;
      event->button.time = time += 20;
      event->button.x = 4;
      event->button.y = 4;
      event->button.button = GDK_BUTTON_PRIMARY;
      gdk_event_set_device(event, pointer());
      gtk_main_do_event(event);
      gdk_event_free(event);
      pump();
    }
  }
}

void SettingsWindowTest::pressKey(GtkWidget* widget, guint keyval) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  gdk_event_set_device(event, keyboard());
  gtk_main_do_event(event);
  gdk_event_free(event);
  pump();
}

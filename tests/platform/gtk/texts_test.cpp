// The window's words: English by default, and under a Japanese locale
// exactly the configuration dialog's texts.
#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "gtk_window_fixture.h"
#include "platform/gtk/texts.h"

namespace {

// Switches the messages' language for one test.
class Language {
 public:
  explicit Language(const char* locale) {
    unsetenv("LANGUAGE");
    ok_ = setlocale(LC_ALL, locale) != nullptr;
  }
  ~Language() { setlocale(LC_ALL, "C.UTF-8"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// What a control's widget shows as its text.
std::string widgetText(GtkWidget* widget) {
  if (GTK_IS_FRAME(widget)) {
    const char* label = gtk_frame_get_label(GTK_FRAME(widget));
    if (label) return label;
    return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget))));
  }
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget));
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_EVENT_BOX(widget)) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_LABEL(child)) return gtk_label_get_text(GTK_LABEL(child));
  }
  return "";
}

std::string comboEntry(GtkWidget* combo, int position) {
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  GtkTreeIter iter;
  if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, position)) return "";
  gchar* text = nullptr;
  gtk_tree_model_get(model, &iter, 0, &text, -1);
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

using WindowTexts = SettingsWindowTest;

TEST_F(WindowTexts, JapaneseLocaleShowsTheDialogsTextsExactly) {
  Language japanese("ja_JP.UTF-8");
  if (!japanese.ok()) GTEST_SKIP() << "the ja_JP.UTF-8 locale is not generated";
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (!c.text || c.kind == DIALOG_KIND_READOUT) continue;
    EXPECT_STREQ(controlText(i), c.text) << "row " << i;
  }
  for (int i = 0; i < DIALOG_CHARACTER_ENTRY_COUNT; ++i) EXPECT_STREQ(characterEntryText(i), dialogCharacterEntries[i]);
  EXPECT_STREQ(windowTitleText(), dialogTitle);

  open();
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(window->window)), std::string(dialogTitle));
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (!c.text || c.kind == DIALOG_KIND_READOUT) continue;
    EXPECT_EQ(widgetText(settingsControlAt(window.get(), i)), c.text) << "row " << i;
  }
  for (int i = 0; i < DIALOG_CHARACTER_ENTRY_COUNT; ++i)
    EXPECT_EQ(comboEntry(control(COMBO), i), dialogCharacterEntries[i]);
}

TEST_F(WindowTexts, EnglishByDefault) {
  Language plain("C.UTF-8");
  open();
  const struct {
    int32_t id;
    const char* text;
  } expected[] = {{WHITE, "Draw in white"},        {BACKGROUND, "Show the background"},
                  {LOGO, "Show logo and address"}, {DIALOG_OK, "OK"},
                  {DIALOG_CANCEL, "Cancel"},       {DIALOG_DEFAULTS, "Default settings"},
                  {DIALOG_LINK, dialogWebAddress}, {DIALOG_BACKGROUND_GROUP, "Background"}};
  for (const auto& e : expected) EXPECT_EQ(widgetText(control(e.id)), e.text) << e.id;
  EXPECT_EQ(comboEntry(control(COMBO), 1), "Orve");
  // Every text of the dialog has an English one, and none is Japanese.
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    const bool ownText = c.text && c.kind != DIALOG_KIND_READOUT && c.kind != DIALOG_KIND_LINK;
    EXPECT_EQ(englishControlText(i) != nullptr, ownText) << "row " << i;
    if (!ownText) continue;
    for (const char* p = controlText(i); *p; ++p) EXPECT_EQ(static_cast<unsigned char>(*p) & 0x80, 0) << "row " << i;
  }
}

}  // namespace

// "Use Orvae as my screen saver": OK writes the settings into Orvae's
// xscreensaver entry, adds and selects it when ticked, and leaves a file it
// cannot read as it was, saying so.
#include <fstream>
#include <sstream>
#include <string>

#include "gtk_window_fixture.h"

namespace {

class XscreensaverBox : public SettingsWindowTest {
 protected:
  std::string xss() const { return (root / ".xscreensaver").string(); }
  void writeXss(const std::string& text) const { std::ofstream(xss(), std::ios::binary) << text; }
  std::string xssText() const {
    std::ifstream in(xss(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool boxTicked() const { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(window->useXscreensaver)); }
};

TEST_F(XscreensaverBox, TickedOkAddsAndSelectsOrvaeWithTheSettings) {
  writeXss("mode:\t\trandom\nselected:\t-1\nprograms: \\\n  maze --root \\n\n");
  open("", xss());
  ASSERT_NE(window->useXscreensaver, nullptr);
  EXPECT_FALSE(boxTicked());
  clickCheck(BACKGROUND);
  gtk_button_clicked(GTK_BUTTON(window->useXscreensaver));
  clickButton(DIALOG_OK);
  EXPECT_EQ(window->result, DIALOG_RESULT_OK);
  EXPECT_EQ(xssText(),
            "mode:\t\tone\nselected:\t0\nprograms: \\\n"
            "  GL: \t\t\t\torvae --root --no-settings-file --no-background\t\t\t\t    \\n\\\n"
            "  maze --root \\n\n");
  closeSettingsWindow(window.get());

  open("", xss());
  EXPECT_TRUE(boxTicked()) << "the box shows that xscreensaver runs Orvae";
}

TEST_F(XscreensaverBox, UntickedOkOnlyUpdatesAnEntryThatIsThere) {
  // Not in the list: nothing is written, no file made.
  open("", xss());
  clickCheck(WHITE);
  clickButton(DIALOG_OK);
  EXPECT_EQ(window->result, DIALOG_RESULT_OK);
  EXPECT_FALSE(std::filesystem::exists(xss()));
  closeSettingsWindow(window.get());

  // In the list but not chosen: its options follow, nothing else changes.
  const std::string before = "mode: random\nprograms: \\\n  maze --root \\n\\\n- orvae --root --speed 9 \\n\n";
  writeXss(before);
  open("", xss());
  EXPECT_FALSE(boxTicked());
  clickCheck(WHITE);
  clickButton(DIALOG_OK);
  EXPECT_EQ(xssText(), "mode: random\nprograms: \\\n  maze --root \\n\\\n- orvae --root --no-settings-file \\n\n");
}

TEST_F(XscreensaverBox, AFileItCannotReadIsLeftAndTheWindowSaysWhy) {
  const std::string broken = "mode: one\nthis line is no setting\n";
  writeXss(broken);
  open("", xss());
  clickCheck(BACKGROUND);
  gtk_button_clicked(GTK_BUTTON(window->useXscreensaver));
  clickButton(DIALOG_OK);
  EXPECT_FALSE(window->closed) << "the window stays open";
  EXPECT_NE(settingsMessage(window.get()).find("line 2 is neither"), std::string::npos)
      << settingsMessage(window.get());
  EXPECT_EQ(xssText(), broken);
  SaverSettings saved;
  ASSERT_TRUE(stored(&saved));
  EXPECT_EQ(saved.displayBG, 0) << "the settings file was saved all the same";
}

}  // namespace

namespace {

// After a change in xscreensaver's panel the window opens on what the
// daemon runs, not on the older file; OK then makes both the same again.
TEST_F(XscreensaverBox, OpensOnWhatTheDaemonRuns) {
  SaverSettings s;
  resetSettings();
  s = saverSettings;
  s.characterType = 1;
  s.displayBG = 1;
  writeSettings(s);
  writeXss(
      "mode: one\nselected: 0\nprograms: \\\n  orvae --root --no-settings-file --character girl --no-background \\n\n");
  open("", xss());
  EXPECT_EQ(comboShown(), 2);
  EXPECT_FALSE(checkShown(BACKGROUND));
  EXPECT_TRUE(boxTicked());
  clickButton(DIALOG_OK);
  SaverSettings saved;
  ASSERT_TRUE(stored(&saved));
  EXPECT_EQ(saved.characterType, 2);
  EXPECT_EQ(saved.displayBG, 0);
  closeSettingsWindow(window.get());

  // An entry from before, without --no-settings-file, runs the file: the
  // window shows the file.
  writeXss("programs: \\\n  orvae --root --character none \\n\n");
  open("", xss());
  EXPECT_EQ(comboShown(), 2);
}

}  // namespace

#pragma once
// A settings window on a settings file in a temporary folder, and the
// user's actions on its widgets.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/settings_window.h"
#include "platform/posix/file_store.h"
#include "shell/settings.h"

// Set by main when the tests have a mount table of their own (as root).
extern bool privateMountsReady;

constexpr int32_t COMBO = 1005, SPEED = 1003, READOUT = 1004, INTERVAL = 1006;
constexpr int32_t WHITE = 1016, BACKGROUND = 1026, FIT = 1028, FADE = 1027, LOGO = 1023;
constexpr int32_t BACKGROUND_CONTROLS[] = {1028, 1027, 1006, 1031, 1029, 1030};

class SettingsWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings file holding these values, each a dword.
  void writeSettings(const SaverSettings& s);
  void writeText(const std::string& text);
  std::string fileText() const;
  // The file as the store reads it: the eight values, INT32_MIN where one
  // is missing or unreadable. False when there is no key.
  bool stored(SaverSettings* out) const;
  void expectStored(const SaverSettings& s) const;

  // Opens the window on the file; preview when program is given; the
  // xscreensaver box when xscreensaverFile is.
  void open(const std::string& previewProgram = "", const std::string& xscreensaverFile = "");
  void pump();

  GtkWidget* control(int32_t id) const { return settingsControl(window.get(), id); }
  // What the widgets show.
  int comboShown() const;
  int scaleShown(int32_t id) const;
  bool checkShown(int32_t id) const;
  bool sensitive(int32_t id) const;
  std::string readoutShown() const;
  void expectShown(const SaverSettings& s) const;

  // The user's actions.
  void moveSlider(int32_t id, GtkScrollType type);
  void dragSlider(int32_t id, double value);
  void clickCheck(int32_t id);
  void chooseCharacter(int position);
  void clickButton(int32_t id);
  void pressOn(int32_t id, int presses);
  void pressKey(GtkWidget* widget, guint keyval);

  std::filesystem::path root;
  std::filesystem::path path;  // the settings file
  std::unique_ptr<FileSettingsStore> file;
  std::unique_ptr<SettingsWindow> window;
  std::vector<std::string> addressesOpened;
};

// What the settings window hands the saver, without a display: the preview's
// command line as the saver reads it, and the store checks behind the
// window's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/checked_store.h"
#include "platform/gtk/preview.h"
#include "platform/x11/options.h"
#include "shell/memory_store.h"
#include "shell/settings.h"

namespace {

TEST(PreviewCommand, TheSaverReadsBackExactlyTheSettingsShown) {
  const SaverSettings cases[] = {
      {1, 50, 0, 1, 0, 1, 0, 25}, {0, 1, 1, 0, 1, 0, 1, 1}, {2, 100, 1, 1, 1, 1, 1, 100}, {2, 7, 0, 0, 0, 0, 0, 93}};
  for (const SaverSettings& s : cases) {
    std::vector<std::string> words = previewCommand("/opt/orvae", 0x1c00007, s);
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "/opt/orvae");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    clearSettingOverrides();
    X11Options options;
    ValidationMessage why;
    ASSERT_TRUE(parseX11Options(static_cast<int>(argv.size()), argv.data(), &options, &why)) << why.text;
    EXPECT_EQ(options.mode, MODE_WINDOW_ID);
    EXPECT_EQ(options.windowId, 0x1c00007ul);
    // Over any stored values: the preview shows what is edited, not saved.
    MemorySettingsStore store;
    for (const SettingDefinition& d : settingDefinitions) store.setValue(d.storeName, 77);
    setSettingsStore(&store);
    loadSettings();
    setSettingsStore(nullptr);
    for (const SettingDefinition& d : settingDefinitions) EXPECT_EQ(saverSettings.*d.field, s.*d.field) << d.storeName;
  }
  clearSettingOverrides();
}

TEST(CheckedStore, KeepsWhetherTheWriteWentThrough) {
  MemorySettingsStore memory;
  CheckedStore checked(&memory);
  setSettingsStore(&checked);
  resetSettings();
  checked.resetWrite();
  EXPECT_FALSE(checked.writeAsked());
  saveSettings();
  EXPECT_TRUE(checked.writeAsked());
  EXPECT_TRUE(checked.writeSucceeded());
  int32_t speed = 0;
  EXPECT_TRUE(memory.value("Animation Speed", &speed));
  EXPECT_EQ(speed, 50);

  memory.setLocked(true);
  checked.resetWrite();
  saveSettings();
  EXPECT_TRUE(checked.writeAsked());
  EXPECT_FALSE(checked.writeSucceeded());
  setSettingsStore(nullptr);

  CheckedStore none(nullptr);
  EXPECT_FALSE(none.openKey());
  StoredValue v = {"BG Speed", 3};
  EXPECT_FALSE(none.writeValues(&v, 1));
}

TEST(CheckedStore, NamesTheValuesThatCannotBeRead) {
  MemorySettingsStore memory;
  int count = -1;
  EXPECT_EQ(unreadableValueNames(&memory, &count), "");  // no key
  EXPECT_EQ(count, 0);
  memory.setValue("Character Type", 2);
  const uint8_t two[] = {1, 0}, eight[] = {1, 0, 0, 0, 0, 0, 0, 0};
  memory.setBytes("Animation Speed", two, sizeof two);
  memory.setBytes("BG Speed", eight, sizeof eight);
  EXPECT_EQ(unreadableValueNames(&memory, &count), "\"Animation Speed\", \"BG Speed\"");
  EXPECT_EQ(count, 2);
}

}  // namespace

#include "platform/web/settings_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/memory_store.h"

namespace {

class SettingsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettingOverrides();
    setSettingsStore(&store);
    // What the running saver loaded on its last tick.
    resetSettings();
    saverSettings.animationSpeed = 33;
    saver = saverSettings;
  }
  void TearDown() override {
    clearSettingOverrides();
    setSettingsStore(nullptr);
  }
  bool saverUntouched() const { return std::memcmp(&saver, &saverSettings, sizeof saver) == 0; }
  int32_t shown(int32_t id) const { return dialogControlState(panel.view, id)->value; }

  MemorySettingsStore store;
  SettingsPanel panel;
  SaverSettings saver;
};

TEST_F(SettingsPanelTest, TheRulesEditThePanelsRecordNotTheSaversOne) {
  store.setValue("Animation Speed", 60);
  panelOpen(&panel);
  EXPECT_TRUE(saverUntouched());
  EXPECT_EQ(shown(1003), 60);
  EXPECT_STREQ(panel.view.readout, "[ 60]");

  panelScroll(&panel, 1003, SCROLL_PAGE_RIGHT, 0);
  panelScroll(&panel, 1006, SCROLL_THUMB_TRACK, 99);
  panelSetControl(&panel, 1026, DIALOG_UNCHECKED);
  panelSetControl(&panel, 1005, 2);
  EXPECT_TRUE(saverUntouched());
  EXPECT_EQ(panel.record.animationSpeed, 70);
  EXPECT_EQ(panel.record.bgSpeed, 99);
  EXPECT_EQ(panel.record.displayBG, 0);
  EXPECT_FALSE(dialogControlState(panel.view, 1006)->enabled);
  // The combo box is read into the record only on OK.
  EXPECT_EQ(panel.record.characterType, 1);
  EXPECT_EQ(store.writeCount(), 0);

  EXPECT_EQ(panelCommand(&panel, DIALOG_OK, DIALOG_CLICKED), DIALOG_END_OK);
  EXPECT_TRUE(saverUntouched());
  int32_t value = 0;
  EXPECT_TRUE(store.value("Animation Speed", &value));
  EXPECT_EQ(value, 70);
  EXPECT_TRUE(store.value("Character Type", &value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(store.value("Display BG", &value));
  EXPECT_EQ(value, 0);
  // The saver's next tick.
  loadSettings();
  EXPECT_EQ(saverSettings.characterType, 2);
}

TEST_F(SettingsPanelTest, CancelAndDefaultsSaveNothing) {
  panelOpen(&panel);
  panelScroll(&panel, 1003, SCROLL_LINE_LEFT, 0);
  EXPECT_EQ(panelCommand(&panel, DIALOG_DEFAULTS, DIALOG_CLICKED), DIALOG_SHOW_VIEW);
  EXPECT_EQ(panel.record.animationSpeed, 50);
  EXPECT_EQ(panelCommand(&panel, DIALOG_LINK, DIALOG_CLICKED), DIALOG_OPEN_ADDRESS);
  EXPECT_EQ(panelCommand(&panel, DIALOG_LINK, 1), DIALOG_NOTHING);
  EXPECT_EQ(panelCommand(&panel, DIALOG_CANCEL, DIALOG_CLICKED), DIALOG_END_CANCEL);
  EXPECT_EQ(store.writeCount(), 0);
  EXPECT_TRUE(saverUntouched());
}

TEST_F(SettingsPanelTest, ItOpensOnTheOverridesAndOkLetsTheSavedValuesShow) {
  store.setValue("Animation Speed", 20);
  ASSERT_TRUE(parseSettingOverride("speed=90", nullptr));
  panelOpen(&panel);
  EXPECT_EQ(shown(1003), 90);
  panelScroll(&panel, 1003, SCROLL_LINE_RIGHT, 0);
  panelCommand(&panel, DIALOG_OK, DIALOG_CLICKED);
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 91);
  // Cancel keeps them.
  ASSERT_TRUE(parseSettingOverride("speed=10", nullptr));
  panelOpen(&panel);
  panelCommand(&panel, DIALOG_CANCEL, DIALOG_CLICKED);
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 10);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(SettingsPanelTest, TheDescriptionNamesEveryControlOnce) {
  const std::string json = dialogDescriptionJson();
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');
  EXPECT_EQ(count(json, "\"kind\":"), static_cast<size_t>(DIALOG_CONTROL_COUNT));
  for (const DialogControl& c : dialogControls) {
    if (c.id != DIALOG_NO_ID) {
      EXPECT_EQ(count(json, "\"id\":" + std::to_string(c.id) + ","), 1u) << c.id;
    }
    if (c.text) {
      EXPECT_NE(json.find(std::string("\"") + c.text + "\""), std::string::npos) << c.text;
    }
  }
  for (const SettingDefinition& d : settingDefinitions) {
    size_t showing = 0;  // the speed also has its read-out
    for (const DialogControl& c : dialogControls) showing += c.setting == &d ? 1 : 0;
    EXPECT_EQ(count(json, std::string("\"key\":\"") + d.key + "\""), showing) << d.key;
  }
  EXPECT_NE(json.find("\"entries\":[\"なし\",\"オルヴェ\",\"ミサラ\"]"), std::string::npos);
  EXPECT_NE(json.find("\"followsBackground\":true"), std::string::npos);
}

TEST_F(SettingsPanelTest, TheViewShowsWhatTheRulesSay) {
  panelOpen(&panel);
  panelSetControl(&panel, 1026, DIALOG_UNCHECKED);
  const std::string json = panelViewJson(panel);
  EXPECT_NE(json.find("\"readout\":\"[ 50]\""), std::string::npos);
  EXPECT_NE(json.find("{\"id\":1005,\"enabled\":true,\"value\":1}"), std::string::npos);
  EXPECT_NE(json.find("{\"id\":1006,\"enabled\":false,\"value\":25}"), std::string::npos);
  EXPECT_NE(json.find("{\"id\":1026,\"enabled\":true,\"value\":0}"), std::string::npos);
  EXPECT_EQ(count(json, "\"enabled\":false"), 6u);
}

}  // namespace

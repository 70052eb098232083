#include "shell/dialog_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "shell/memory_store.h"
#include "shell/settings.h"

namespace {

// In order: character type, animation speed, white colour, background, fit, logo, cross-fade,
// background interval. The brace lists in the tests below follow the same order.
const SaverSettings DEFAULTS = {1, 50, 0, 1, 0, 1, 0, 25};

constexpr int32_t COMBO = 1005, SPEED = 1003, INTERVAL = 1006;
constexpr int32_t WHITE = 1016, BACKGROUND = 1026, FIT = 1028, FADE = 1027, LOGO = 1023;
// The fit and fade boxes, the interval bar and its three labels. The group box around them, 1025,
// is not among them and stays enabled.
const int32_t BACKGROUND_CONTROLS[] = {1028, 1027, 1006, 1031, 1029, 1030};

// Gives each test its own in-memory store, cleared overrides and a zeroed record. The record and
// the store pointer are global, so what one test leaves there would otherwise reach the next.
class DialogRules : public testing::Test {
 protected:
  void SetUp() override {
    clearSettingOverrides();
    setSettingsStore(&store);
    saverSettings = SaverSettings{};
    std::memset(&view, 0x5a, sizeof view);  // hosts need not clear their view
  }
  void TearDown() override {
    clearSettingOverrides();
    // The store is a member of this fixture and is destroyed with it, so the global pointer must
    // be dropped first.
    setSettingsStore(nullptr);
  }
  // Opens the dialog on a store holding these values.
  void openWith(const SaverSettings& s) {
    // Each definition carries a pointer to its field, so the loop covers a newly added setting
    // without change. These calls do not add to writeCount, which lets tests expect 0 after
    // opening.
    for (const SettingDefinition& d : settingDefinitions) store.setValue(d.storeName, s.*d.field);
    dialogOpen(&view);
  }
  // An unknown control gives INT32_MIN, which no test expects to see shown, so a missing control
  // fails the comparison instead of passing as 0.
  int32_t shown(int32_t id) const {
    const DialogControlState* s = dialogControlState(view, id);
    return s ? s->value : INT32_MIN;
  }
  bool enabled(int32_t id) const {
    const DialogControlState* s = dialogControlState(view, id);
    return s && s->enabled;
  }
  // The view shows s: combo position, scroll positions, read-out and check
  // states (s holding 0 or 1 in the switches).
  void expectShows(const SaverSettings& s) const {
    EXPECT_EQ(shown(COMBO), s.characterType);
    EXPECT_EQ(shown(SPEED), s.animationSpeed);
    char readout[16];
    // The number is padded to three places, so 7 reads "[  7]" and 100 reads "[100]", and the text
    // keeps its width.
    std::snprintf(readout, sizeof readout, "[%3d]", s.animationSpeed);
    EXPECT_STREQ(view.readout, readout);
    EXPECT_EQ(shown(INTERVAL), s.bgSpeed);
    EXPECT_EQ(shown(WHITE), s.characterColor);
    EXPECT_EQ(shown(BACKGROUND), s.displayBG);
    EXPECT_EQ(shown(FIT), s.adjustBG);
    EXPECT_EQ(shown(LOGO), s.displayLogo);
    EXPECT_EQ(shown(FADE), s.crossFade);
  }
  // Reads the store itself and not the record, so a test can tell a saved value from one that is
  // only pending. A name that is not stored gives INT32_MIN.
  int32_t stored(const char* name) const {
    int32_t v = INT32_MIN;
    store.value(name, &v);
    return v;
  }

  MemorySettingsStore store;
  DialogView view;
};

// ---------------------------------------------------------------------------
// The template

TEST(DialogTemplate, ControlsAndTextsInTabOrder) {
  // The row number is the tab order, so moving a control in the template fails here even if
  // nothing else about it changes. An id of -1 marks a control that is never looked up.
  const struct {
    int32_t id;
    DialogControlKind kind;
    const char* text;
  } expected[DIALOG_CONTROL_COUNT] = {
      {-1, DIALOG_KIND_GROUP_BOX, "キャラクター"},
      {-1, DIALOG_KIND_LABEL, "種類"},
      {1005, DIALOG_KIND_COMBO_BOX, nullptr},
      {-1, DIALOG_KIND_LABEL, "アニメーション速度"},
      {1004, DIALOG_KIND_READOUT, "Static"},
      {1003, DIALOG_KIND_SCROLL_BAR, nullptr},
      {1016, DIALOG_KIND_CHECK_BOX, "白色で表示する"},
      {1025, DIALOG_KIND_GROUP_BOX, "背景"},
      {1026, DIALOG_KIND_CHECK_BOX, "背景を表示する"},
      {1028, DIALOG_KIND_CHECK_BOX, "画面サイズにあわせる"},
      {1027, DIALOG_KIND_CHECK_BOX, "切り替え時にフェードする"},
      {1031, DIALOG_KIND_LABEL, "切り替わる間隔"},
      {1029, DIALOG_KIND_LABEL, "短"},
      {1006, DIALOG_KIND_SCROLL_BAR, nullptr},
      {1030, DIALOG_KIND_LABEL, "長"},
      {1023, DIALOG_KIND_CHECK_BOX, "ロゴとURLを表示"},
      {1022, DIALOG_KIND_PICTURE, nullptr},
      {1021, DIALOG_KIND_LINK, dialogWebAddress},
      {1032, DIALOG_KIND_NOTICE, "OpenGLに対応しているグラフィックボードが必要です。"},
      {1, DIALOG_KIND_DEFAULT_BUTTON, "OK"},
      {2, DIALOG_KIND_BUTTON, "キャンセル"},
      {1024, DIALOG_KIND_BUTTON, "デフォルト設定"},
  };
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    SCOPED_TRACE(i);
    const DialogControl& c = dialogControls[i];
    EXPECT_EQ(c.id, expected[i].id);
    EXPECT_EQ(c.kind, expected[i].kind);
    // Building a std::string from a null pointer is undefined, so controls without text are
    // compared through a placeholder.
    EXPECT_EQ(c.text ? std::string(c.text) : "(none)", expected[i].text ? std::string(expected[i].text) : "(none)");
    // Inside the dialog, with a size.
    EXPECT_GT(c.rect.width, 0);
    EXPECT_GT(c.rect.height, 0);
    EXPECT_LE(c.rect.x + c.rect.width, DIALOG_WIDTH);
    EXPECT_LE(c.rect.y + c.rect.height, DIALOG_HEIGHT);
  }
  EXPECT_STREQ(dialogTitle, "Orvae OpenGL スクリーンセーバー");
  EXPECT_STREQ(dialogWebAddress, ORVAE_WEB_ADDRESS);
  const char* entries[] = {"なし", "オルヴェ", "ミサラ"};
  for (int i = 0; i < DIALOG_CHARACTER_ENTRY_COUNT; ++i) EXPECT_STREQ(dialogCharacterEntries[i], entries[i]) << i;
}

TEST(DialogTemplate, EverySettingHasTheControlItsDefinitionNames) {
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    int i = dialogControlIndex(d.controlId);
    ASSERT_GE(i, 0);
    const DialogControl& c = dialogControls[i];
    // Compares addresses: the control must point at the very entry in settingDefinitions, not at a
    // copy with equal contents.
    EXPECT_EQ(c.setting, &d);
    const DialogControlKind kind = d.control == CONTROL_COMBO_BOX    ? DIALOG_KIND_COMBO_BOX
                                   : d.control == CONTROL_SCROLL_BAR ? DIALOG_KIND_SCROLL_BAR
                                                                     : DIALOG_KIND_CHECK_BOX;
    EXPECT_EQ(c.kind, kind);
  }
  // The fields behind the controls, as OK and the read-out use them.
  const struct {
    int32_t id;
    // A pointer to member names the field itself, so two settings swapped between controls are
    // caught even if their values are equal. The read-out 1004 shares its field with the speed bar
    // 1003.
    int32_t SaverSettings::*field;
  } fields[] = {{COMBO, &SaverSettings::characterType},  {SPEED, &SaverSettings::animationSpeed},
                {1004, &SaverSettings::animationSpeed},  {WHITE, &SaverSettings::characterColor},
                {BACKGROUND, &SaverSettings::displayBG}, {FIT, &SaverSettings::adjustBG},
                {FADE, &SaverSettings::crossFade},       {INTERVAL, &SaverSettings::bgSpeed},
                {LOGO, &SaverSettings::displayLogo}};
  for (const auto& f : fields) {
    int i = dialogControlIndex(f.id);
    ASSERT_GE(i, 0) << f.id;
    ASSERT_NE(dialogControls[i].setting, nullptr) << f.id;
    EXPECT_EQ(dialogControls[i].setting->field, f.field) << f.id;
  }
  // The combo box offers exactly the range of Character Type.
  const SettingDefinition* character = dialogControls[dialogControlIndex(COMBO)].setting;
  EXPECT_EQ(character->minimum, 0);
  // The combo position is the stored value itself, so entries and range must grow together:
  // positions 0 to 2 need three entries.
  EXPECT_EQ(character->maximum + 1, DIALOG_CHARACTER_ENTRY_COUNT);
}

TEST(DialogTemplate, IdsAreUniqueAndFound) {
  std::set<int32_t> ids;
  std::set<int32_t> following;
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (c.followsBackground) following.insert(c.id);
    // Several controls share DIALOG_NO_ID, so they are left out of the uniqueness check. Looking
    // that id up must give -1 and not the first control that has it.
    if (c.id == DIALOG_NO_ID) continue;
    EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    EXPECT_EQ(dialogControlIndex(c.id), i);
  }
  EXPECT_EQ(following, std::set<int32_t>(std::begin(BACKGROUND_CONTROLS), std::end(BACKGROUND_CONTROLS)));
  for (int32_t unknown : {int32_t{DIALOG_NO_ID}, 0, 3, 1000, 1033, INT32_MAX})
    EXPECT_EQ(dialogControlIndex(unknown), -1);
  DialogView view{};
  EXPECT_EQ(dialogControlState(view, 1033), nullptr);
}

// ---------------------------------------------------------------------------
// Showing the settings

TEST_F(DialogRules, OpeningShowsTheStoredSettings) {
  openWith({2, 7, 1, 1, 1, 0, 1, 93});
  expectShows({2, 7, 1, 1, 1, 0, 1, 93});
  EXPECT_STREQ(view.readout, "[  7]");
  // The background is on here, so even the controls that depend on it are enabled.
  for (const DialogControlState& s : view.controls) EXPECT_TRUE(s.enabled);
  EXPECT_EQ(store.writeCount(), 0);
}

TEST_F(DialogRules, NoStoreShowsTheDefaults) {
  // Without a store there is nothing to read, and the record, zeroed in SetUp, must be filled with
  // the defaults and not shown as zeros.
  setSettingsStore(nullptr);
  dialogOpen(&view);
  expectShows(DEFAULTS);
}

TEST_F(DialogRules, SpeedsOutOfRangeShowAndSaveClamped) {
  const struct {
    int32_t stored, shown;
    const char* readout;
  } cases[] = {{0, 1, "[  1]"},     {-7, 1, "[  1]"},    {INT32_MIN, 1, "[  1]"}, {1, 1, "[  1]"},
               {100, 100, "[100]"}, {101, 100, "[100]"}, {500, 100, "[100]"},     {INT32_MAX, 100, "[100]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SaverSettings s = DEFAULTS;
    s.animationSpeed = c.stored;
    // Both speeds get the same stored number, which shows that they share the range 1 to 100.
    s.bgSpeed = c.stored;
    openWith(s);
    EXPECT_EQ(shown(SPEED), c.shown);
    EXPECT_EQ(shown(INTERVAL), c.shown);
    EXPECT_STREQ(view.readout, c.readout);
    EXPECT_EQ(saverSettings.animationSpeed, c.shown);  // the record holds what is shown
    // Opening corrects the record but not the store. The clamped value reaches the store only
    // through this OK.
    EXPECT_EQ(dialogCommand(&view, DIALOG_OK, 0), DIALOG_END_OK);
    EXPECT_EQ(stored("Animation Speed"), c.shown);
    EXPECT_EQ(stored("BG Speed"), c.shown);
  }
}

TEST_F(DialogRules, BackgroundOffDisablesTheBackgroundControlsOnly) {
  SaverSettings s = DEFAULTS;
  s.displayBG = 0;
  openWith(s);
  std::set<int32_t> off(std::begin(BACKGROUND_CONTROLS), std::end(BACKGROUND_CONTROLS));
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    // Goes through every control, so one disabled by mistake fails just as one left enabled does.
    EXPECT_EQ(view.controls[i].enabled, !off.count(c.id)) << i;
  }
}

TEST_F(DialogRules, CheckBoxShowsAnyNonzeroFieldAsChecked) {
  // White is 2, background -1, fit 0, logo 7 and fade INT32_MIN. A field counts as on when it is
  // not zero, so testing for 1 or for a positive number would be wrong.
  openWith({1, 50, 2, -1, 0, 7, INT32_MIN, 25});
  EXPECT_EQ(shown(WHITE), DIALOG_CHECKED);
  EXPECT_EQ(shown(BACKGROUND), DIALOG_CHECKED);
  EXPECT_TRUE(enabled(FIT));
  EXPECT_EQ(shown(FIT), DIALOG_UNCHECKED);
  EXPECT_EQ(shown(LOGO), DIALOG_CHECKED);
  EXPECT_EQ(shown(FADE), DIALOG_CHECKED);
  // Saving goes through the check states, so odd values such as 7 or -1 come back to the store as
  // plain 1.
  dialogCommand(&view, DIALOG_OK, 0);
  const struct {
    const char* name;
    int32_t value;
  } saved[] = {{"Character Color", 1}, {"Display BG", 1}, {"Adjust BG", 0}, {"Display Logo", 1}, {"Cross Fade", 1}};
  for (const auto& v : saved) EXPECT_EQ(stored(v.name), v.value) << v.name;
}

// ---------------------------------------------------------------------------
// Scroll bars

TEST_F(DialogRules, ScrollRequestsStepAndClamp) {
  // A line moves by 1 and a page by 10, and the result is held to 1 to 100: 5 - 10 becomes 1 and
  // 95 + 10 becomes 100. A thumb position is clamped in the same way, while requests without a
  // rule leave the value as it was.
  const struct {
    int32_t start;
    ScrollRequest request;
    int32_t thumb;
    int32_t expected;
  } cases[] = {
      {50, SCROLL_LINE_LEFT, 0, 49},
      {1, SCROLL_LINE_LEFT, 0, 1},
      {50, SCROLL_LINE_RIGHT, 0, 51},
      {100, SCROLL_LINE_RIGHT, 0, 100},
      {50, SCROLL_PAGE_LEFT, 0, 40},
      {5, SCROLL_PAGE_LEFT, 0, 1},
      {50, SCROLL_PAGE_RIGHT, 0, 60},
      {95, SCROLL_PAGE_RIGHT, 0, 100},
      {50, SCROLL_THUMB_POSITION, 77, 77},
      {50, SCROLL_THUMB_TRACK, 3, 3},
      {50, SCROLL_THUMB_TRACK, 0, 1},
      {50, SCROLL_THUMB_POSITION, 65535, 100},
      {50, SCROLL_LINE_RIGHT, 90, 51},  // the thumb counts only for the thumb requests
      {50, SCROLL_TO_LEFT, 0, 50},
      {50, SCROLL_TO_RIGHT, 0, 50},
      {50, SCROLL_END, 30, 50},
      {50, static_cast<ScrollRequest>(9), 30, 50},
      {50, static_cast<ScrollRequest>(-1), 30, 50},
  };
  // Each case runs on both bars with the other one held at 33, so a request that reaches the wrong
  // setting shows up.
  const struct {
    int32_t id;
    int32_t SaverSettings::*field;
    int32_t SaverSettings::*other;
  } bars[] = {{SPEED, &SaverSettings::animationSpeed, &SaverSettings::bgSpeed},
              {INTERVAL, &SaverSettings::bgSpeed, &SaverSettings::animationSpeed}};
  for (const auto& bar : bars) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "control " << bar.id << ", request " << c.request << " from " << c.start);
      SaverSettings s = DEFAULTS;
      s.*bar.field = c.start;
      s.*bar.other = 33;
      openWith(s);
      dialogScroll(&view, bar.id, c.request, c.thumb);
      EXPECT_EQ(saverSettings.*bar.field, c.expected);
      EXPECT_EQ(shown(bar.id), c.expected);
      EXPECT_EQ(saverSettings.*bar.other, 33);
      char readout[16];
      // The read-out belongs to the animation speed alone. While the interval bar moves it must go
      // on showing "[ 33]".
      std::snprintf(readout, sizeof readout, "[%3d]", saverSettings.animationSpeed);
      EXPECT_STREQ(view.readout, readout);
      EXPECT_EQ(shown(1004), saverSettings.animationSpeed);
    }
  }
  EXPECT_EQ(store.writeCount(), 0);  // scrolling saves nothing
}

TEST_F(DialogRules, ScrollingLeavesTheUnsavedChoicesAlone) {
  openWith(DEFAULTS);
  // These choices are in the view only. If scrolling redrew the whole dialog from the record, the
  // combo would fall back to 1 and the logo box would be checked again.
  dialogSetControl(&view, COMBO, 2);
  dialogSetControl(&view, LOGO, DIALOG_UNCHECKED);
  dialogToggleBackground(&view, false);
  dialogScroll(&view, SPEED, SCROLL_PAGE_RIGHT, 0);
  EXPECT_EQ(shown(COMBO), 2);
  EXPECT_EQ(shown(LOGO), DIALOG_UNCHECKED);
  EXPECT_EQ(shown(BACKGROUND), DIALOG_UNCHECKED);
  EXPECT_FALSE(enabled(INTERVAL));
  EXPECT_STREQ(view.readout, "[ 60]");
  EXPECT_EQ(saverSettings.characterType, 1);  // the record takes the combo on OK
}

TEST_F(DialogRules, ScrollFromAnotherControlMovesNothing) {
  openWith(DEFAULTS);
  // The read-out 1004 is in the list because it shares the speed setting with the bar and yet must
  // not scroll it.
  for (int32_t id : {WHITE, COMBO, 1004, int32_t{DIALOG_NO_ID}, 4242}) {
    dialogScroll(&view, id, SCROLL_PAGE_RIGHT, 0);
    EXPECT_EQ(saverSettings.animationSpeed, 50) << id;
    EXPECT_EQ(saverSettings.bgSpeed, 25) << id;
  }
  EXPECT_STREQ(view.readout, "[ 50]");
}

TEST_F(DialogRules, RefreshingTheSlidersClampsTheRecordAndShowsOnlyTheSpeeds) {
  openWith(DEFAULTS);
  dialogSetControl(&view, WHITE, DIALOG_CHECKED);
  dialogToggleBackground(&view, false);
  // Written straight into the record, past the clamping done by scrolling, so the refresh itself
  // has to correct both values.
  saverSettings.animationSpeed = 0;
  saverSettings.bgSpeed = 500;
  dialogRefreshSliders(&view);
  EXPECT_EQ(saverSettings.animationSpeed, 1);
  EXPECT_EQ(saverSettings.bgSpeed, 100);
  EXPECT_EQ(shown(SPEED), 1);
  EXPECT_EQ(shown(INTERVAL), 100);
  EXPECT_STREQ(view.readout, "[  1]");
  EXPECT_EQ(shown(WHITE), DIALOG_CHECKED);  // the unsaved choices stay
  EXPECT_EQ(saverSettings.characterColor, 0);
  EXPECT_FALSE(enabled(INTERVAL));
}

TEST_F(DialogRules, StepsFromValuesAtTheEndsOf32BitsStayInRange) {
  // A host may report a scroll before the record was ever shown.
  saverSettings = DEFAULTS;
  saverSettings.animationSpeed = INT32_MAX;
  saverSettings.bgSpeed = INT32_MIN;
  // Adding a page of 10 to INT32_MAX, or taking it from INT32_MIN, would overflow, which is
  // undefined for signed numbers. The value has to be brought into range before the step or
  // computed in a wider type.
  dialogScroll(&view, SPEED, SCROLL_PAGE_RIGHT, 0);
  dialogScroll(&view, INTERVAL, SCROLL_PAGE_LEFT, 0);
  EXPECT_EQ(saverSettings.animationSpeed, 100);
  EXPECT_EQ(saverSettings.bgSpeed, 1);
  EXPECT_STREQ(view.readout, "[100]");
}

// ---------------------------------------------------------------------------
// Check boxes, the background box and the defaults

TEST_F(DialogRules, UncheckingTheBackgroundDisablesItsControlsAtOnce) {
  SaverSettings s = DEFAULTS;
  s.adjustBG = 1;
  s.crossFade = 1;
  s.bgSpeed = 70;
  openWith(s);
  // The background box is the one check box whose change goes into the record straight away,
  // because the other background controls are enabled or disabled by it.
  dialogSetControl(&view, BACKGROUND, DIALOG_UNCHECKED);
  EXPECT_EQ(saverSettings.displayBG, 0);  // at once, not on OK
  for (int32_t id : BACKGROUND_CONTROLS) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(BACKGROUND));
  EXPECT_TRUE(enabled(1025));
  EXPECT_EQ(shown(FIT), DIALOG_CHECKED);  // values stay
  EXPECT_EQ(shown(FADE), DIALOG_CHECKED);
  EXPECT_EQ(shown(INTERVAL), 70);
  EXPECT_EQ(store.writeCount(), 0);

  EXPECT_EQ(dialogCommand(&view, DIALOG_OK, 0), DIALOG_END_OK);
  // A disabled control still counts on OK. Its value is saved as shown, so the user's choices
  // return when the background is switched on again.
  EXPECT_EQ(stored("Display BG"), 0);
  EXPECT_EQ(stored("Adjust BG"), 1);
  EXPECT_EQ(stored("Cross Fade"), 1);
  EXPECT_EQ(stored("BG Speed"), 70);

  dialogToggleBackground(&view, true);
  EXPECT_EQ(saverSettings.displayBG, 1);
  for (int32_t id : BACKGROUND_CONTROLS) EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(DialogRules, SetControlTakesCheckStatesAndComboPositions) {
  openWith(DEFAULTS);
  const struct {
    int32_t id, value, shows;
  } cases[] = {
      {WHITE, DIALOG_CHECKED, DIALOG_CHECKED},
      {WHITE, 2, DIALOG_UNCHECKED},  // indeterminate is not checked
      {LOGO, DIALOG_UNCHECKED, DIALOG_UNCHECKED},
      {FIT, DIALOG_CHECKED, DIALOG_CHECKED},
      {COMBO, 0, 0},
      {COMBO, 2, 2},
      {COMBO, 3, DIALOG_NO_SELECTION},
      {COMBO, DIALOG_NO_SELECTION, DIALOG_NO_SELECTION},
  };
  for (const auto& c : cases) {
    // The cases share one view and run in order. White is checked by the first, so the second
    // shows that 2 really clears the box and does not just leave it alone.
    dialogSetControl(&view, c.id, c.value);
    EXPECT_EQ(shown(c.id), c.shows) << c.id << " given " << c.value;
  }
  // Neither call below may touch the record: the scroll bar is refused although it exists, and
  // 4242 is no control at all.
  const SaverSettings before = saverSettings;
  dialogSetControl(&view, SPEED, 90);  // scroll bars move by dialogScroll
  dialogSetControl(&view, 4242, 1);
  EXPECT_EQ(shown(SPEED), 50);
  EXPECT_EQ(std::memcmp(&before, &saverSettings, sizeof before), 0);
}

TEST_F(DialogRules, DefaultsPutBackWhatAFreshUserSees) {
  openWith({0, 3, 1, 0, 1, 0, 1, 99});
  dialogSetControl(&view, COMBO, 2);
  dialogSetControl(&view, WHITE, DIALOG_CHECKED);
  // The second press starts from a dialog that already shows the defaults and must end the same,
  // so nothing may be toggled or added up.
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    EXPECT_EQ(dialogCommand(&view, DIALOG_DEFAULTS, 0), DIALOG_SHOW_VIEW);
    EXPECT_EQ(std::memcmp(&saverSettings, &DEFAULTS, sizeof DEFAULTS), 0);
    // The boy, 50 and 25, white off, background on, fit and fade off, logo on.
    expectShows(DEFAULTS);
    EXPECT_STREQ(dialogCharacterEntries[shown(COMBO)], "オルヴェ");
    EXPECT_STREQ(view.readout, "[ 50]");
    for (const DialogControlState& s : view.controls) EXPECT_TRUE(s.enabled);
  }
  EXPECT_EQ(store.writeCount(), 0);  // nothing saved until OK
  // The store keeps the 3 it was opened with, so a Cancel after Defaults loses nothing.
  EXPECT_EQ(stored("Animation Speed"), 3);
}

// ---------------------------------------------------------------------------
// OK, Cancel and the clicks

TEST_F(DialogRules, OkStoresTheComboTheBoxesAndTheSpeeds) {
  openWith(DEFAULTS);
  dialogSetControl(&view, COMBO, 0);
  dialogSetControl(&view, WHITE, DIALOG_CHECKED);
  dialogSetControl(&view, FIT, DIALOG_CHECKED);
  dialogSetControl(&view, FADE, DIALOG_CHECKED);
  dialogSetControl(&view, LOGO, DIALOG_UNCHECKED);
  // The thumb sets the speed to 80 directly, and one line left takes the interval from 25 to 24.
  // Both are in the record before OK, while the combo and the boxes above are read from the view
  // by OK.
  dialogScroll(&view, SPEED, SCROLL_THUMB_POSITION, 80);
  dialogScroll(&view, INTERVAL, SCROLL_LINE_LEFT, 0);
  EXPECT_EQ(dialogCommand(&view, DIALOG_OK, 0), DIALOG_END_OK);
  const SaverSettings expected = {0, 80, 1, 1, 1, 0, 1, 24};
  EXPECT_EQ(std::memcmp(&saverSettings, &expected, sizeof expected), 0);
  // One OK counts as one write although it stores all the settings.
  EXPECT_EQ(store.writeCount(), 1);
  for (const SettingDefinition& d : settingDefinitions)
    EXPECT_EQ(stored(d.storeName), expected.*d.field) << d.storeName;
}

TEST_F(DialogRules, ACharacterOutsideTheEntriesShowsAndStoresTheBoyItDraws) {
  for (int32_t type : {3, -1, 7, INT32_MAX}) {
    SCOPED_TRACE(type);
    SaverSettings s = DEFAULTS;
    s.characterType = type;
    openWith(s);
    EXPECT_EQ(shown(COMBO), CHARACTER_BOY);
    dialogCommand(&view, DIALOG_OK, 0);
    EXPECT_EQ(stored("Character Type"), 1);
  }
  // A choice made after opening is stored as made.
  SaverSettings s = DEFAULTS;
  s.characterType = 9;
  openWith(s);
  dialogSetControl(&view, COMBO, 2);
  dialogCommand(&view, DIALOG_OK, 0);
  EXPECT_EQ(stored("Character Type"), 2);

  const struct {
    int32_t selection, stores;
  } rule[] = {{0, 0}, {1, 1}, {2, 2}, {DIALOG_NO_SELECTION, 1}, {3, 1}, {INT32_MIN, 1}};
  for (const auto& r : rule) EXPECT_EQ(dialogAcceptedCharacter(r.selection), r.stores) << r.selection;
}

TEST_F(DialogRules, PendingSettingsAreWhatOkWouldSaveWithoutSavingThem) {
  SaverSettings s = DEFAULTS;
  s.characterType = 9;  // shows the boy: pending as OK would store it
  openWith(s);
  dialogSetControl(&view, WHITE, DIALOG_CHECKED);
  dialogSetControl(&view, BACKGROUND, DIALOG_UNCHECKED);
  dialogSetControl(&view, LOGO, 7);  // only DIALOG_CHECKED counts as checked
  dialogScroll(&view, SPEED, SCROLL_PAGE_RIGHT, 0);
  SaverSettings pending{};
  dialogPendingSettings(view, &pending);
  const SaverSettings expected = {1, 60, 1, 0, 0, 0, 0, 25};
  EXPECT_EQ(std::memcmp(&pending, &expected, sizeof expected), 0);
  // The record still holds the stored check states; nothing is written.
  EXPECT_EQ(saverSettings.characterColor, 0);
  EXPECT_EQ(saverSettings.characterType, 9);
  EXPECT_EQ(store.writeCount(), 0);
  dialogCommand(&view, DIALOG_OK, 0);
  EXPECT_EQ(std::memcmp(&saverSettings, &expected, sizeof expected), 0);
}

TEST_F(DialogRules, CancelSavesNothing) {
  openWith({2, 10, 1, 1, 1, 1, 1, 10});
  dialogSetControl(&view, COMBO, 0);
  dialogSetControl(&view, BACKGROUND, DIALOG_UNCHECKED);
  dialogScroll(&view, SPEED, SCROLL_PAGE_RIGHT, 0);
  // Changes the record and the view once more before the cancel, so every way of editing has been
  // used and the store must still hold the opening values.
  dialogCommand(&view, DIALOG_DEFAULTS, 0);
  EXPECT_EQ(dialogCommand(&view, DIALOG_CANCEL, 0), DIALOG_END_CANCEL);
  EXPECT_EQ(store.writeCount(), 0);
  EXPECT_EQ(stored("Character Type"), 2);
  EXPECT_EQ(stored("Display BG"), 1);
  EXPECT_EQ(stored("Animation Speed"), 10);
}

// For the picture and the address the notification decides as well as the id. A double click is
// reported separately and does nothing, so the page is not opened a second time.
TEST_F(DialogRules, OnlyAClickOnThePictureOrTheAddressOpensIt) {
  openWith(DEFAULTS);
  const struct {
    int32_t id, notification;
    DialogAction action;
  } cases[] = {
      {DIALOG_LINK, DIALOG_CLICKED, DIALOG_OPEN_ADDRESS},
      {DIALOG_LOGO_PICTURE, DIALOG_CLICKED, DIALOG_OPEN_ADDRESS},
      {DIALOG_LINK, DIALOG_DOUBLE_CLICKED, DIALOG_NOTHING},  // opens nothing more
      {DIALOG_LOGO_PICTURE, 1, DIALOG_NOTHING},
      {DIALOG_LOGO_PICTURE, 3, DIALOG_NOTHING},
      {DIALOG_NOTICE, DIALOG_CLICKED, DIALOG_NOTHING},
      {DIALOG_BACKGROUND_GROUP, DIALOG_CLICKED, DIALOG_NOTHING},
      {WHITE, DIALOG_CLICKED, DIALOG_NOTHING},
      {BACKGROUND, DIALOG_CLICKED, DIALOG_NOTHING},
      {DIALOG_NO_ID, DIALOG_CLICKED, DIALOG_NOTHING},
      {4242, DIALOG_CLICKED, DIALOG_NOTHING},
  };
  const SaverSettings before = saverSettings;
  for (const auto& c : cases) {
    EXPECT_EQ(dialogCommand(&view, c.id, c.notification), c.action) << c.id << ", notification " << c.notification;
  }
  // A click may return an action for the host to carry out, but it must not change the record or
  // write to the store.
  EXPECT_EQ(std::memcmp(&before, &saverSettings, sizeof before), 0);
  EXPECT_EQ(store.writeCount(), 0);
}

}  // namespace

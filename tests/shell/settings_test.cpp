/*
 * Checks the settings record from its definition table through loading, saving, overrides and the
 * copy into the scene. The state involved is global (saverSettings, sceneState, the attached store
 * and the pending overrides), so the fixture resets it before each of its tests. A load ranks its
 * sources: an override beats a stored value, and a stored value beats the default. applySettings
 * then passes the record on to sceneState, where the character type and the white flag may differ
 * from what the record holds. The table tests use no fixture, since they need just the definitions
 * and findSetting.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "runtime/scene_state.h"
#include "shell/memory_store.h"

namespace {

// googletest builds a new fixture object for each test, so the store member starts fresh, while
// the globals have to be reset by hand.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettingOverrides();
    setSettingsStore(&store);
    saverSettings = SaverSettings{};
    sceneState = SceneState{};
  }
  void TearDown() override {
    clearSettingOverrides();
    // The global store pointer refers to a member of this fixture, so it is detached before the
    // fixture is destroyed and the pointer would dangle.
    setSettingsStore(nullptr);
  }
  MemorySettingsStore store;
};

// Written out by hand in field order instead of being taken from settingDefinitions, so a changed
// default in the table shows up as a failure.
const SaverSettings DEFAULTS = {1, 50, 0, 1, 0, 1, 0, 25};

// A bytewise comparison is valid because the record is eight int32_t with no padding, which the
// static_assert in OneRowPerFieldInRecordOrder holds in place.
bool sameSettings(const SaverSettings& a, const SaverSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string describe(const SaverSettings& s) {
  // Large enough for the worst case: eight numbers of 11 characters, seven spaces, two braces and
  // the terminator make 98 bytes.
  char text[128];
  std::snprintf(text, sizeof text, "{%d %d %d %d %d %d %d %d}", s.characterType, s.animationSpeed, s.characterColor,
                s.displayBG, s.adjustBG, s.displayLogo, s.crossFade, s.bgSpeed);
  return text;
}

// ---------------------------------------------------------------------------
// The definition table against the record

TEST(SettingDefinitions, OneRowPerFieldInRecordOrder) {
  static_assert(sizeof(SaverSettings) == SETTING_COUNT * sizeof(int32_t));
  SaverSettings probe{};
  const char* base = reinterpret_cast<const char*>(&probe);
  std::set<std::ptrdiff_t> offsets;
  for (int i = 0; i < SETTING_COUNT; ++i) {
    // Applying the member pointer to a real object gives the field's address, and its distance
    // from the start is the offset. Row 3, displayBG, must lie at byte 12.
    const char* field = reinterpret_cast<const char*>(&(probe.*settingDefinitions[i].field));
    EXPECT_EQ(field - base, static_cast<std::ptrdiff_t>(i * sizeof(int32_t))) << settingDefinitions[i].storeName;
    offsets.insert(field - base);
  }
  // The set drops duplicates, so two rows naming the same field would leave fewer offsets than
  // rows.
  EXPECT_EQ(offsets.size(), static_cast<size_t>(SETTING_COUNT));
}

TEST(SettingDefinitions, MatchTheStoreLayout) {
  // Value names, defaults and dialog controls the stored settings and the
  // dialog depend on.
  struct Row {
    int32_t SaverSettings::*field;
    const char* storeName;
    int32_t defaultValue, minimum, maximum;
    SettingControl control;
    int32_t controlId;
  };
  // Rows are matched to the table by index, so their order counts. A new setting needs a row here
  // too: with a larger SETTING_COUNT the missing last row would be zero-filled and would not
  // match.
  const Row expected[SETTING_COUNT] = {
      {&SaverSettings::characterType, "Character Type", 1, 0, 2, CONTROL_COMBO_BOX, 1005},
      {&SaverSettings::animationSpeed, "Animation Speed", 50, 1, 100, CONTROL_SCROLL_BAR, 1003},
      {&SaverSettings::characterColor, "Character Color", 0, 0, 1, CONTROL_CHECK_BOX, 1016},
      {&SaverSettings::displayBG, "Display BG", 1, 0, 1, CONTROL_CHECK_BOX, 1026},
      {&SaverSettings::adjustBG, "Adjust BG", 0, 0, 1, CONTROL_CHECK_BOX, 1028},
      {&SaverSettings::displayLogo, "Display Logo", 1, 0, 1, CONTROL_CHECK_BOX, 1023},
      {&SaverSettings::crossFade, "Cross Fade", 0, 0, 1, CONTROL_CHECK_BOX, 1027},
      {&SaverSettings::bgSpeed, "BG Speed", 25, 1, 100, CONTROL_SCROLL_BAR, 1006},
  };
  for (int i = 0; i < SETTING_COUNT; ++i) {
    const SettingDefinition& d = settingDefinitions[i];
    SCOPED_TRACE(expected[i].storeName);
    EXPECT_TRUE(d.field == expected[i].field);
    EXPECT_STREQ(d.storeName, expected[i].storeName);
    EXPECT_EQ(d.defaultValue, expected[i].defaultValue);
    EXPECT_EQ(d.minimum, expected[i].minimum);
    EXPECT_EQ(d.maximum, expected[i].maximum);
    EXPECT_EQ(d.control, expected[i].control);
    EXPECT_EQ(d.controlId, expected[i].controlId);
  }
}

TEST(SettingDefinitions, NamesAreUniqueAndDefaultsInRange) {
  std::set<std::string> names;
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    EXPECT_LE(d.minimum, d.defaultValue);
    EXPECT_LE(d.defaultValue, d.maximum);
    if (d.control == CONTROL_CHECK_BOX) {
      EXPECT_EQ(d.minimum, 0);
      EXPECT_EQ(d.maximum, 1);
    }
    // Keys are short lower-case words.
    for (const char* c = d.key; *c; ++c) EXPECT_TRUE(*c >= 'a' && *c <= 'z') << d.key;
    // Store names in lower case and keys go into one set, so a key may not equal another row's
    // store name in different case. Lookup ignores case ("cross fade" finds "Cross Fade" in the
    // override test), and such a clash would make it ambiguous.
    std::string lowerName;
    for (const char* c = d.storeName; *c; ++c) lowerName += static_cast<char>(std::tolower(*c));
    EXPECT_TRUE(names.insert(lowerName).second);
    EXPECT_TRUE(names.insert(d.key).second) << d.key;
    // Compares addresses: the lookup must return the table's own row, which is why the loop takes
    // d by reference.
    EXPECT_EQ(findSetting(d.storeName), &d);
    EXPECT_EQ(findSetting(d.key), &d);
  }
  EXPECT_EQ(findSetting("Nothing"), nullptr);
  EXPECT_EQ(findSetting(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Loading and saving

TEST_F(SettingsTest, ResetPutsEveryDefault) {
  // Fills each field with 0x5a5a5a5a, or 1515870810, which is no setting's default, so a field
  // that the reset skips is noticed.
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  resetSettings();
  EXPECT_TRUE(sameSettings(saverSettings, DEFAULTS)) << describe(saverSettings);
}

TEST_F(SettingsTest, NoStoreOrNoKeyGivesDefaults) {
  setSettingsStore(nullptr);
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, DEFAULTS)) << describe(saverSettings);
  saveSettings();  // nowhere to go: must not crash

  setSettingsStore(&store);
  // Spoiled again, because the defaults left by the load without a store would otherwise let this
  // check pass by themselves.
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, DEFAULTS)) << describe(saverSettings);
  // The store was detached during the first load, so the count of one belongs to the second: a
  // load opens the store once, not once per setting.
  EXPECT_EQ(store.openCount(), 1);
}

TEST_F(SettingsTest, LockedKeyCountsAsMissing) {
  store.setValue("Character Type", 2);
  store.setLocked(true);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, DEFAULTS)) << describe(saverSettings);
  saverSettings.animationSpeed = 77;
  saveSettings();
  // Unlocked before looking, so that the lock itself cannot be the reason for the false answer;
  // the value is absent because the save wrote nothing.
  store.setLocked(false);
  int32_t v = 0;
  EXPECT_FALSE(store.value("Animation Speed", &v));
}

TEST_F(SettingsTest, PresentValuesAreReadAndMissingOnesDefault) {
  store.setValue("Animation Speed", 80);
  store.setValue("Display BG", 0);
  store.setValue("BG Speed", -7);  // as stored, out of range or not
  // A value that matches no definition must leave the record alone.
  store.setValue("Unrelated", 5);
  loadSettings();
  SaverSettings expected = DEFAULTS;
  expected.animationSpeed = 80;
  expected.displayBG = 0;
  expected.bgSpeed = -7;
  EXPECT_TRUE(sameSettings(saverSettings, expected)) << describe(saverSettings);
}

TEST_F(SettingsTest, OnlyFourByteValuesAreRead) {
  const uint8_t bytes[8] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    uint32_t length;
    int32_t expected;
  };
  // The bytes hold 2 and the default is 1, so the result tells whether they were used. Length 5
  // follows the accepted length 4 on purpose: the field has to go back from 2 to 1, which shows
  // that a load restores defaults and does not keep the previous value.
  const Case cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {5, 1}, {8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    store.setBytes("Character Type", bytes, c.length);
    loadSettings();
    EXPECT_EQ(saverSettings.characterType, c.expected);
  }
  // Four bytes read little-endian.
  const uint8_t negative[4] = {0xfe, 0xff, 0xff, 0xff};
  // The bytes make 0xfffffffe, which is -2 as a signed 32-bit number; a load does not apply the
  // 1..100 range.
  store.setBytes("Animation Speed", negative, 4);
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, -2);
}

TEST_F(SettingsTest, SaveWritesAllEightAndLoadReadsThemBack) {
  // Each value differs from its default, so one lost in saving or loading cannot be hidden by the
  // default.
  saverSettings = {2, 99, 1, 0, 1, 0, 1, 3};
  saveSettings();
  // The eight values go to the store in a single write.
  EXPECT_EQ(store.writeCount(), 1);
  for (const SettingDefinition& d : settingDefinitions) {
    int32_t v = -1;
    EXPECT_TRUE(store.value(d.storeName, &v)) << d.storeName;
    EXPECT_EQ(v, saverSettings.*d.field) << d.storeName;
  }
  SaverSettings saved = saverSettings;
  // Cleared so that the comparison below depends on what the load brings back, not on what was
  // left in memory.
  saverSettings = SaverSettings{};
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, saved)) << describe(saverSettings);
}

// ---------------------------------------------------------------------------
// Applying

TEST_F(SettingsTest, ApplyCopiesEveryField) {
  saverSettings = {2, 73, 1, 1, 1, 0, 1, 42};
  applySettings();
  EXPECT_EQ(sceneState.selchara, 2);
  EXPECT_EQ(sceneState.animationSpeed, 73);
  EXPECT_EQ(sceneState.whiteCharacter, 1);
  EXPECT_EQ(sceneState.showBackground, 1);
  EXPECT_EQ(sceneState.fitBackground, 1);
  EXPECT_EQ(sceneState.showLogo, 0);
  EXPECT_EQ(sceneState.crossFade, 1);
  EXPECT_EQ(sceneState.backgroundInterval, 42);
}

TEST_F(SettingsTest, WhiteIsForcedWhenTheBackgroundIsOff) {
  struct Case {
    int32_t characterColor, displayBG, whiteCharacter;
  };
  // With displayBG at 0 the result is 1 whatever the colour. A nonzero displayBG counts as on, so
  // {0, 2} gives 0, and the colour is then copied unchanged: {5, 1} gives 5, not 1.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 1}, {0, 2, 0}, {5, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.characterColor << "," << c.displayBG);
    resetSettings();
    saverSettings.characterColor = c.characterColor;
    saverSettings.displayBG = c.displayBG;
    applySettings();
    EXPECT_EQ(sceneState.whiteCharacter, c.whiteCharacter);
    EXPECT_EQ(saverSettings.characterColor, c.characterColor);  // the user's choice is kept
  }
}

TEST_F(SettingsTest, CharacterTypeOutsideTheTablesIsTheBoy) {
  struct Case {
    int32_t stored, selchara;
  };
  // Values 0 to 2 pass through and others become 1, the two int32_t extremes included. The record
  // keeps the stored number, so the replacement affects the scene alone.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {100, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    resetSettings();
    saverSettings.characterType = c.stored;
    applySettings();
    EXPECT_EQ(sceneState.selchara, c.selchara);
    EXPECT_EQ(saverSettings.characterType, c.stored);
  }
}

TEST_F(SettingsTest, SpeedsAreCopiedAsStored) {
  // The four values lie outside the table's 1..100, yet reach the scene unclamped. Code that reads
  // these scene fields therefore has to expect zero and negative numbers.
  for (int32_t v : {0, -5, 101, 1000}) {
    resetSettings();
    saverSettings.animationSpeed = v;
    saverSettings.bgSpeed = v;
    applySettings();
    EXPECT_EQ(sceneState.animationSpeed, v);
    EXPECT_EQ(sceneState.backgroundInterval, v);
  }
}

// ---------------------------------------------------------------------------
// Overrides

TEST_F(SettingsTest, OverridesByKeyOrStoreName) {
  struct Case {
    const char* text;
    int32_t SaverSettings::*field;
    int32_t value;
  };
  // A name may be the short key or the store name in either case. A leading plus sign is accepted
  // here, so "+7" gives 7. The values differ from the defaults, so an override that is ignored
  // fails its case.
  const Case cases[] = {
      {"character=2", &SaverSettings::characterType, 2},
      {"speed=80", &SaverSettings::animationSpeed, 80},
      {"white=1", &SaverSettings::characterColor, 1},
      {"background=0", &SaverSettings::displayBG, 0},
      {"fit=1", &SaverSettings::adjustBG, 1},
      {"logo=0", &SaverSettings::displayLogo, 0},
      {"crossfade=1", &SaverSettings::crossFade, 1},
      {"interval=10", &SaverSettings::bgSpeed, 10},
      {"Character Type=0", &SaverSettings::characterType, 0},
      {"Animation Speed=+7", &SaverSettings::animationSpeed, 7},
      {"BG Speed=100", &SaverSettings::bgSpeed, 100},
      {"cross fade=1", &SaverSettings::crossFade, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Overrides stay pending across loads. Without this, "character=2" would still be in force in
    // the "speed=80" case and break the check of the other fields.
    clearSettingOverrides();
    ValidationMessage why;
    ASSERT_TRUE(parseSettingOverride(c.text, &why)) << why.text;
    loadSettings();
    EXPECT_EQ(saverSettings.*c.field, c.value);
    // Puts the tested field back to its default in a copy; if the copy then equals DEFAULTS, the
    // override touched nothing else.
    SaverSettings others = saverSettings;
    others.*c.field = DEFAULTS.*c.field;
    EXPECT_TRUE(sameSettings(others, DEFAULTS)) << describe(saverSettings);
  }
}

TEST_F(SettingsTest, OverridesAreRejectedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The reason is searched for as a part of the message. Unlike a stored value, an override is
  // range-checked: "speed=0" fails because the table's minimum is 1. For the overlong name the
  // expected text stops before the name, so the case does not depend on how much of it the message
  // quotes.
  const Case cases[] = {
      {"speed", "Name=value"},
      {"=5", "names no setting"},
      {"colour=1", "unknown setting \"colour\""},
      {"speed=", "not a number"},
      {"speed=fast", "not a number"},
      {"speed=12x", "not a number"},
      {"speed= 12", "not a number"},
      {"speed=0x10", "not a number"},
      {"speed=1.5", "not a number"},
      {"speed=99999999999", "32 bits"},
      {"speed=0", "outside 1..100"},
      {"character=3", "outside 0..2"},
      {"white=2", "outside 0..1"},
      {"a-very-long-name-that-is-no-setting-at-all-and-keeps-going-on-and-on-and-on=1", "unknown setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ValidationMessage why;
    EXPECT_FALSE(parseSettingOverride(c.text, &why));
    EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
  }
  // Both pointers may be null: a null text is refused, and a null message just means that the
  // caller wants no reason.
  EXPECT_FALSE(parseSettingOverride(nullptr, nullptr));
  // Nothing rejected reaches the record.
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, DEFAULTS)) << describe(saverSettings);
}

TEST_F(SettingsTest, OverridesWinOverTheStoreUntilCleared) {
  store.setValue("Animation Speed", 30);
  store.setValue("Display Logo", 0);
  ASSERT_TRUE(parseSettingOverride("speed=90", nullptr));
  ASSERT_TRUE(parseSettingOverride("speed=91", nullptr));  // the last one counts
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 91);
  EXPECT_EQ(saverSettings.displayLogo, 0);
  // Clearing is followed by a fresh load, which brings back 30 from the store. The override was
  // laid over the record and did not replace the stored value.
  clearSettingOverrides();
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 30);
}

}  // namespace

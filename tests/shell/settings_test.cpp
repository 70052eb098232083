#include "shell/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "character/catalogue.h"
#include "platform/posix/file_store.h"
#include "runtime/scene_state.h"
#include "shell/memory_store.h"

namespace fs = std::filesystem;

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

// Every field at its row's default.
SaverSettings tableDefaults() {
  SaverSettings s{};
  for (const SettingDefinition& d : settingDefinitions) s.*d.field = d.defaultValue;
  return s;
}

// A bytewise comparison is valid because the record is eight int32_t with no padding, which the
// static_assert in OneRowPerFieldInRecordOrder holds in place.
bool sameSettings(const SaverSettings& a, const SaverSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string describe(const SaverSettings& s) {
  std::string text = "{";
  for (const SettingDefinition& d : settingDefinitions) {
    text += ' ';
    text += std::to_string(s.*d.field);
  }
  return text + " }";
}

// What applySettings put into sceneState, field by field.
void expectApplied(const SaverSettings& want) {
  for (const SettingDefinition& d : settingDefinitions)
    EXPECT_EQ(sceneState.settings.*d.field, want.*d.field) << d.storeName;
}

// ---------------------------------------------------------------------------
// The definition table against the record, the names and the dialog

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

TEST(SettingDefinitions, EveryNameIsDistinctAndFindsItsRow) {
  std::vector<const char*> names;
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    // Keys are short lower-case words.
    for (const char* c = d.key; *c; ++c) EXPECT_TRUE(*c >= 'a' && *c <= 'z') << d.key;
    EXPECT_EQ(findSetting(d.storeName), &d);
    EXPECT_EQ(findSetting(d.key), &d);
    EXPECT_EQ(findSetting(d.storeName, STORE_NAMES), &d);
    // A store never holds a key.
    EXPECT_EQ(findSetting(d.key, STORE_NAMES), nullptr) << d.key;
    names.push_back(d.storeName);
    names.push_back(d.key);
  }
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      EXPECT_FALSE(equalsIgnoringCase(names[i], names[j])) << names[i] << " and " << names[j];

  // Case does not matter, anything more or less does.
  EXPECT_EQ(findSetting("character type"), findSetting("Character Type"));
  EXPECT_EQ(findSetting("BG SPEED", STORE_NAMES), findSetting("BG Speed"));
  EXPECT_EQ(findSetting("Logo"), findSetting("logo"));
  for (const char* other : {"Nothing", "", "Animation", "Character Type ", " speed", "speeds"})
    EXPECT_EQ(findSetting(other), nullptr) << '"' << other << '"';
}

TEST(SettingDefinitions, RangesAreWhatTheDialogOffers) {
  // Check boxes store 0 or 1, both scroll bars run from 1 to 100, the combo
  // box lists no character, the boy and the girl.
  std::set<int32_t> controls;
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    EXPECT_LE(d.minimum, d.defaultValue);
    EXPECT_LE(d.defaultValue, d.maximum);
    switch (d.control) {
      case CONTROL_CHECK_BOX:
        EXPECT_EQ(d.minimum, 0);
        EXPECT_EQ(d.maximum, 1);
        break;
      case CONTROL_SCROLL_BAR:
        EXPECT_EQ(d.minimum, 1);
        EXPECT_EQ(d.maximum, 100);
        break;
      case CONTROL_COMBO_BOX:
        EXPECT_EQ(d.minimum, 0);
        EXPECT_EQ(d.maximum, CHARACTER_COUNT - 1);
        break;
      default:
        ADD_FAILURE() << "no dialog control";
    }
    EXPECT_TRUE(controls.insert(d.controlId).second) << "control " << d.controlId << " shows two settings";
  }
}

// ---------------------------------------------------------------------------
// The shipped settings

TEST_F(SettingsTest, AFreshUserGetsTheShippedSettings) {
  // No key at all: the boy at animation speed 50, drawn black over the
  // background slideshow, the background not fitted, no cross-fade, an
  // interval of 25, the logo shown.
  loadSettings();
  applySettings();
  expectApplied({.characterType = CHARACTER_BOY,
                 .animationSpeed = 50,
                 .characterColor = 0,
                 .displayBG = 1,
                 .adjustBG = 0,
                 .displayLogo = 1,
                 .crossFade = 0,
                 .bgSpeed = 25});

  // Saving them writes the eight value names of the key, in one go.
  saveSettings();
  EXPECT_EQ(store.writeCount(), 1);
  const struct {
    const char* name;
    int32_t value;
  } stored[] = {{"Character Type", 1}, {"Animation Speed", 50}, {"Character Color", 0}, {"Display BG", 1},
                {"Adjust BG", 0},      {"Display Logo", 1},     {"Cross Fade", 0},      {"BG Speed", 25}};
  for (const auto& s : stored) {
    int32_t v = -1;
    EXPECT_TRUE(store.value(s.name, &v)) << s.name;
    EXPECT_EQ(v, s.value) << s.name;
  }
}

// ---------------------------------------------------------------------------
// Loading and saving

TEST_F(SettingsTest, ResetPutsEveryDefault) {
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  resetSettings();
  EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
}

TEST_F(SettingsTest, NoStoreOrNoKeyGivesDefaults) {
  setSettingsStore(nullptr);
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
  saveSettings();  // nowhere to go: must not crash

  setSettingsStore(&store);
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
  EXPECT_EQ(store.openCount(), 1);
}

TEST_F(SettingsTest, LockedKeyCountsAsMissing) {
  store.setValue("Character Type", 2);
  store.setLocked(true);
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
  saverSettings.animationSpeed = 77;
  saveSettings();
  store.setLocked(false);
  int32_t v = 0;
  EXPECT_FALSE(store.value("Animation Speed", &v));
}

TEST_F(SettingsTest, PresentValuesAreReadAndMissingOnesDefault) {
  store.setValue("Animation Speed", 80);
  store.setValue("Display BG", 0);
  store.setValue("BG Speed", -7);  // as stored, out of range or not
  store.setValue("Unrelated", 5);
  loadSettings();
  SaverSettings expected = tableDefaults();
  expected.animationSpeed = 80;
  expected.displayBG = 0;
  expected.bgSpeed = -7;
  EXPECT_TRUE(sameSettings(saverSettings, expected)) << describe(saverSettings);
}

TEST_F(SettingsTest, OnlyFourByteValuesAreRead) {
  const int32_t fallback = findSetting("Character Type")->defaultValue;
  const uint8_t bytes[8] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    uint32_t length;
    int32_t expected;
  };
  const Case cases[] = {{0, fallback}, {1, fallback}, {3, fallback}, {4, 2}, {5, fallback}, {8, fallback}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    store.setBytes("Character Type", bytes, c.length);
    loadSettings();
    EXPECT_EQ(saverSettings.characterType, c.expected);
  }
  // Four bytes read little-endian.
  const uint8_t negative[4] = {0xfe, 0xff, 0xff, 0xff};
  store.setBytes("Animation Speed", negative, 4);
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, -2);
}

// The memory store and the per-user file behind the same operations.
enum StoreKind { MEMORY_STORE, FILE_STORE };

class StoreRoundTrip : public SettingsTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    char pattern[] = "/tmp/orvae-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    SettingsTest::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // A new, empty store, installed.
  SettingsStore* fresh() {
    if (GetParam() == MEMORY_STORE) {
      writer = std::make_unique<MemorySettingsStore>();
    } else {
      path = (root / ("settings" + std::to_string(++files) + ".reg")).string();
      writer = std::make_unique<FileSettingsStore>(path.c_str());
    }
    setSettingsStore(writer.get());
    return writer.get();
  }
  // Installs a second view of what the last fresh store holds: for the
  // file store a store that knows nothing but the file.
  void reopen() {
    if (GetParam() == MEMORY_STORE) return;
    reader = std::make_unique<FileSettingsStore>(path.c_str());
    setSettingsStore(reader.get());
  }

  fs::path root;
  std::string path;
  int files = 0;
  std::unique_ptr<SettingsStore> writer, reader;
};

TEST_P(StoreRoundTrip, EveryStoreNameComesBackToItsOwnField) {
  // All at once, each field with a value of its own, in range or not.
  fresh();
  SaverSettings written{};
  int32_t next = 1000;
  for (const SettingDefinition& d : settingDefinitions) written.*d.field = next++;
  saverSettings = written;
  saveSettings();
  reopen();
  saverSettings = SaverSettings{};
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, written)) << describe(saverSettings);

  // One at a time: a store holding one name sets that field alone.
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    const StoredValue only = {d.storeName, -12345};
    ASSERT_TRUE(fresh()->writeValues(&only, 1));
    reopen();
    loadSettings();
    SaverSettings expected = tableDefaults();
    expected.*d.field = -12345;
    EXPECT_TRUE(sameSettings(saverSettings, expected)) << describe(saverSettings);
  }
}

TEST_P(StoreRoundTrip, NamesMatchWhateverTheirCase) {
  const StoredValue shouted[2] = {{"CHARACTER TYPE", 2}, {"bg speed", 9}};
  ASSERT_TRUE(fresh()->writeValues(shouted, 2));
  reopen();
  loadSettings();
  EXPECT_EQ(saverSettings.characterType, 2);
  EXPECT_EQ(saverSettings.bgSpeed, 9);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreRoundTrip, ::testing::Values(MEMORY_STORE, FILE_STORE),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param == MEMORY_STORE ? "Memory" : "File");
                         });

// ---------------------------------------------------------------------------
// Applying

TEST_F(SettingsTest, ApplyCopiesEveryField) {
  saverSettings = {2, 73, 1, 1, 1, 0, 1, 42};
  applySettings();
  expectApplied({.characterType = CHARACTER_GIRL,
                 .animationSpeed = 73,
                 .characterColor = 1,
                 .displayBG = 1,
                 .adjustBG = 1,
                 .displayLogo = 0,
                 .crossFade = 1,
                 .bgSpeed = 42});
}

TEST_F(SettingsTest, WhiteIsForcedWhenTheBackgroundIsOff) {
  struct Case {
    int32_t characterColor, displayBG, whiteCharacter;
  };
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 1}, {0, 2, 0}, {5, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.characterColor << "," << c.displayBG);
    resetSettings();
    saverSettings.characterColor = c.characterColor;
    saverSettings.displayBG = c.displayBG;
    applySettings();
    EXPECT_EQ(sceneState.settings.characterColor, c.whiteCharacter);
    EXPECT_EQ(saverSettings.characterColor, c.characterColor);  // the user's choice is kept
  }
}

TEST_F(SettingsTest, CharacterTypeOutsideTheTablesIsTheBoy) {
  struct Case {
    int32_t stored, drawn;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {100, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    resetSettings();
    saverSettings.characterType = c.stored;
    applySettings();
    EXPECT_EQ(sceneState.settings.characterType, c.drawn);
    EXPECT_EQ(drawnCharacter(c.stored), c.drawn);
    EXPECT_EQ(saverSettings.characterType, c.stored);
  }
  // The stand-in is the setting's own default.
  EXPECT_EQ(drawnCharacter(3), findSetting("character")->defaultValue);
}

TEST_F(SettingsTest, SpeedsAreCopiedAsStored) {
  for (int32_t v : {0, -5, 101, 1000}) {
    resetSettings();
    saverSettings.animationSpeed = v;
    saverSettings.bgSpeed = v;
    applySettings();
    EXPECT_EQ(sceneState.settings.animationSpeed, v);
    EXPECT_EQ(sceneState.settings.bgSpeed, v);
  }
}

// ---------------------------------------------------------------------------
// Overrides

// Parses one override and loads: true when it was taken.
bool overrideAndLoad(const std::string& text, ValidationMessage* why) {
  clearSettingOverrides();
  const bool taken = parseSettingOverride(text.c_str(), why);
  loadSettings();
  return taken;
}

TEST_F(SettingsTest, OverridesTakeExactlyTheDialogRangeByKeyOrStoreName) {
  for (const SettingDefinition& d : settingDefinitions) {
    for (const char* name : {d.key, d.storeName}) {
      SCOPED_TRACE(name);
      for (int32_t v : {d.minimum, d.maximum}) {
        ValidationMessage why;
        ASSERT_TRUE(overrideAndLoad(std::string(name) + "=" + std::to_string(v), &why)) << why.text;
        SaverSettings expected = tableDefaults();
        expected.*d.field = v;
        EXPECT_TRUE(sameSettings(saverSettings, expected)) << describe(saverSettings);
      }
      const std::string range = std::to_string(d.minimum) + ".." + std::to_string(d.maximum);
      for (int32_t v : {d.minimum - 1, d.maximum + 1}) {
        ValidationMessage why;
        EXPECT_FALSE(overrideAndLoad(std::string(name) + "=" + std::to_string(v), &why));
        EXPECT_NE(std::string(why.text).find("outside " + range), std::string::npos) << why.text;
        EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
      }
    }
  }
}

TEST_F(SettingsTest, OverrideSpellings) {
  struct Case {
    const char* text;
    int32_t SaverSettings::*field;
    int32_t value;
  };
  const Case cases[] = {
      {"Animation Speed=+7", &SaverSettings::animationSpeed, 7},
      {"cross fade=1", &SaverSettings::crossFade, 1},
      {"LOGO=0", &SaverSettings::displayLogo, 0},
      {"interval=010", &SaverSettings::bgSpeed, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ValidationMessage why;
    ASSERT_TRUE(overrideAndLoad(c.text, &why)) << why.text;
    SaverSettings expected = tableDefaults();
    expected.*c.field = c.value;
    EXPECT_TRUE(sameSettings(saverSettings, expected)) << describe(saverSettings);
  }
}

TEST_F(SettingsTest, OverridesAreRejectedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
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
      {"a-very-long-name-that-is-no-setting-at-all-and-keeps-going-on-and-on-and-on=1", "unknown setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ValidationMessage why;
    EXPECT_FALSE(parseSettingOverride(c.text, &why));
    EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
  }
  EXPECT_FALSE(parseSettingOverride(nullptr, nullptr));
  // Nothing rejected reaches the record.
  loadSettings();
  EXPECT_TRUE(sameSettings(saverSettings, tableDefaults())) << describe(saverSettings);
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

#include "platform/web/local_storage_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "shell/settings.h"

namespace {

// The browser's storage, as a test keeps it.
std::map<std::string, std::string> items;
bool reachable = true;
bool writable = true;

bool fakeAvailable() { return reachable; }
int fakeGet(const char* name, char* out, int size) {
  auto it = items.find(name);
  if (it == items.end()) return -1;
  std::snprintf(out, static_cast<size_t>(size), "%s", it->second.c_str());
  return static_cast<int>(it->second.size());
}
bool fakeSet(const char* name, const char* text) {
  if (!writable) return false;
  items[name] = text;
  return true;
}

class LocalStorageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    items.clear();
    reachable = writable = true;
    clearSettingOverrides();
    setSettingsStore(&store);
  }
  void TearDown() override { setSettingsStore(nullptr); }

  static void put(const std::string& name, std::string text) { items[name] = std::move(text); }
  static std::string item(const char* valueName) {
    std::string name = STORAGE_ITEM_PREFIX;
    name.append(valueName);
    return name;
  }

  LocalStorageSettingsStore store{TextItems{fakeAvailable, fakeGet, fakeSet}};
};

TEST(ReadStoredText, OnlyADecimal32BitIntegerIsFourBytes) {
  struct Case {
    const char* text;
    uint32_t length;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 4, 0},
      {"70", 4, 70},
      {"-5", 4, -5},
      {"2147483647", 4, INT32_MAX},
      {"-2147483648", 4, INT32_MIN},
      {"2147483648", 0, 0},
      {"99999999999999999999", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {" 7", 0, 0},
      {"7 ", 0, 0},
      {"+7", 0, 0},
      {"0x10", 0, 0},
      {"1.5", 0, 0},
      {"abcd", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    uint32_t length = 99;
    readStoredText(c.text, &value, &length);
    EXPECT_EQ(length, c.length) << '"' << c.text << '"';
    if (c.length == 4) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(LocalStorageStoreTest, LoadReadsTheItemsAndKeepsDefaultsForTheRest) {
  put(item("Animation Speed"), "80");
  put(item("Character Type"), "2");
  put(item("Display Logo"), "off");             // not a number: the default
  put(item("BG Speed"), std::string(40, '9'));  // longer than any number
  put("Animation Speed", "3");                  // not under the key
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 80);
  EXPECT_EQ(saverSettings.characterType, 2);
  EXPECT_EQ(saverSettings.displayLogo, 1);
  EXPECT_EQ(saverSettings.bgSpeed, 25);
  EXPECT_EQ(saverSettings.displayBG, 1);
}

// Blocked site data (nothing reachable) and a full or read-only storage
// (reachable, every write refused): the defaults first, then a save lasts
// for the visit instead of vanishing at the next load, and the store says so.
TEST_F(LocalStorageStoreTest, RefusedStorageKeepsASaveForTheVisit) {
  struct Case {
    const char* what;
    bool reachable;
    int loadedSpeed;  // before any save: the item, or the default when blocked
  };
  const Case cases[] = {{"blocked", false, 50}, {"full", true, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalStorageSettingsStore fresh{TextItems{fakeAvailable, fakeGet, fakeSet}};
    setSettingsStore(&fresh);
    items.clear();
    put(item("Animation Speed"), "80");
    reachable = c.reachable;
    writable = false;
    resetSettings();
    loadSettings();
    EXPECT_EQ(saverSettings.animationSpeed, c.loadedSpeed);
    EXPECT_FALSE(fresh.keptForVisit());

    saverSettings.bgSpeed = 3;
    saverSettings.characterType = 2;
    saveSettings();
    EXPECT_TRUE(fresh.keptForVisit());
    EXPECT_EQ(items.count(item("BG Speed")), 0u);
    resetSettings();
    loadSettings();
    EXPECT_EQ(saverSettings.bgSpeed, 3);
    EXPECT_EQ(saverSettings.characterType, 2);
    EXPECT_EQ(saverSettings.animationSpeed, c.loadedSpeed);

    // Once the browser takes the values again, the storage holds them and
    // another tab's later change shows.
    reachable = writable = true;
    saveSettings();
    EXPECT_EQ(items[item("BG Speed")], "3");
    put(item("BG Speed"), "60");
    loadSettings();
    EXPECT_EQ(saverSettings.bgSpeed, 60);
  }
  setSettingsStore(&store);
}

TEST_F(LocalStorageStoreTest, SaveWritesEveryValueAsDecimalTextAndReadsBack) {
  resetSettings();
  saverSettings.animationSpeed = 100;
  saverSettings.characterColor = 1;
  saverSettings.bgSpeed = -7;
  saveSettings();
  ASSERT_EQ(items.size(), static_cast<size_t>(SETTING_COUNT));
  EXPECT_EQ(items[item("Animation Speed")], "100");
  EXPECT_EQ(items[item("Character Color")], "1");
  EXPECT_EQ(items[item("BG Speed")], "-7");
  EXPECT_EQ(items[item("Character Type")], "1");
  const SaverSettings saved = saverSettings;
  resetSettings();
  loadSettings();
  EXPECT_EQ(std::memcmp(&saved, &saverSettings, sizeof saved), 0);
  EXPECT_FALSE(store.keptForVisit());
}

}  // namespace

#include "platform/x11/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/memory_store.h"
#include "shell/settings.h"

namespace {

// Runs the parser over words, as main() gets them. The words live as long
// as the result: options such as -display point into them.
struct Parse {
  std::vector<std::string> words;
  bool ok = false;
  X11Options options;
  ValidationMessage why;
};

Parse parse(std::vector<std::string> words) {
  Parse p;
  p.words = std::move(words);
  std::vector<char*> argv;
  static char program[] = "orvae";
  argv.push_back(program);
  for (std::string& w : p.words) argv.push_back(w.data());
  p.ok = parseX11Options(static_cast<int>(argv.size()), argv.data(), &p.options, &p.why);
  return p;
}

const SettingDefinition& definition(const char* key) {
  for (const SettingDefinition& d : settingDefinitions) {
    if (std::strcmp(d.key, key) == 0) return d;
  }
  ADD_FAILURE() << "no setting " << key;
  return settingDefinitions[0];
}

class X11OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettingOverrides();
    setSettingsStore(&store);
  }
  void TearDown() override {
    clearSettingOverrides();
    setSettingsStore(nullptr);
  }
  // The value the run would use, with the store under the options.
  int32_t settingAfter(const std::vector<std::string>& words, const char* key) {
    clearSettingOverrides();
    Parse p = parse(words);
    EXPECT_TRUE(p.ok) << p.why.text;
    loadSettings();
    return saverSettings.*definition(key).field;
  }
  MemorySettingsStore store;
};

// ---------------------------------------------------------------------------
// Setting options override the store for the run

TEST_F(X11OptionsTest, SettingOptionsOverrideTheStore) {
  // A store that differs from the defaults everywhere, so an override shows.
  store.setValue("Character Type", 1);
  store.setValue("Animation Speed", 30);
  store.setValue("Character Color", 1);
  store.setValue("Display BG", 0);
  store.setValue("Adjust BG", 1);
  store.setValue("Display Logo", 0);
  store.setValue("Cross Fade", 1);
  store.setValue("BG Speed", 60);
  struct Case {
    std::vector<std::string> words;
    const char* key;
    int32_t expected;
  };
  const Case cases[] = {
      {{"-character", "none"}, "character", 0},
      {{"-character", "girl"}, "character", 2},
      {{"--character", "boy"}, "character", 1},
      {{"-character", "2"}, "character", 2},
      {{"-character=none"}, "character", 0},
      {{"-speed", "80"}, "speed", 80},
      {{"--speed=1"}, "speed", 1},
      {{"-speed", "100"}, "speed", 100},
      {{"-no-white"}, "white", 0},
      {{"-black"}, "white", 0},
      {{"-black", "-white"}, "white", 1},
      {{"-background"}, "background", 1},
      {{"--no-fit"}, "fit", 0},
      {{"-logo"}, "logo", 1},
      {{"-no-crossfade"}, "crossfade", 0},
      {{"-no-fade"}, "crossfade", 0},
      {{"-interval", "7"}, "interval", 7},
      {{}, "speed", 30},  // nothing given: the store's value
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    EXPECT_EQ(settingAfter(c.words, c.key), c.expected) << shown;
  }
}

TEST_F(X11OptionsTest, EverySettingOfTheTableHasItsOptions) {
  // Walks the table, so a setting added there without options fails here.
  for (const SettingDefinition& d : settingDefinitions) {
    const std::string name = std::string("-") + d.key;
    SCOPED_TRACE(d.storeName);
    if (d.control == CONTROL_CHECK_BOX) {
      EXPECT_EQ(settingAfter({name}, d.key), d.maximum);
      EXPECT_EQ(settingAfter({"-no-" + std::string(d.key)}, d.key), d.minimum);
    } else {
      EXPECT_EQ(settingAfter({name, std::to_string(d.minimum)}, d.key), d.minimum);
      EXPECT_EQ(settingAfter({name, std::to_string(d.maximum)}, d.key), d.maximum);
      EXPECT_FALSE(parse({name, std::to_string(d.minimum - 1)}).ok);
      EXPECT_FALSE(parse({name, std::to_string(d.maximum + 1)}).ok);
    }
  }
}

TEST(X11Presentation, EverySettingHasWordsAndEveryComboValueAName) {
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    const SettingPresentation* p = settingPresentation(d);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->label, nullptr);
    EXPECT_NE(p->help, nullptr);
    if (d.control == CONTROL_SCROLL_BAR) {
      EXPECT_NE(p->lowLabel, nullptr);
      EXPECT_NE(p->highLabel, nullptr);
    }
    if (d.control == CONTROL_COMBO_BOX) {
      ASSERT_NE(p->valueNames, nullptr);
      ASSERT_NE(p->valueLabels, nullptr);
      for (int32_t v = d.minimum; v <= d.maximum; ++v) {
        EXPECT_NE(p->valueNames[v - d.minimum], nullptr);
        EXPECT_NE(p->valueLabels[v - d.minimum], nullptr);
      }
    }
  }
}

TEST(X11Presentation, AliasesNameASwitchAndAValueInItsRange) {
  for (int i = 0; i < settingAliasCount; ++i) {
    const SettingAlias& a = settingAliases[i];
    SCOPED_TRACE(a.option);
    const SettingDefinition& d = definition(a.key);
    EXPECT_EQ(d.control, CONTROL_CHECK_BOX);
    EXPECT_GE(a.value, d.minimum);
    EXPECT_LE(a.value, d.maximum);
  }
}

// ---------------------------------------------------------------------------
// Modes and the other options

TEST_F(X11OptionsTest, ModesAndOptions) {
  struct Case {
    std::vector<std::string> words;
    X11Action action;
    X11Mode mode;
    bool modeGiven;
    unsigned long windowId;
    bool fps;
    const char* display;
  };
  const Case cases[] = {
      {{}, ACTION_RUN, MODE_WINDOW, false, 0, false, nullptr},
      {{"-window"}, ACTION_RUN, MODE_WINDOW, true, 0, false, nullptr},
      {{"-root"}, ACTION_RUN, MODE_ROOT, true, 0, false, nullptr},
      {{"--root", "--fps"}, ACTION_RUN, MODE_ROOT, true, 0, true, nullptr},
      {{"-window-id", "0x1a00007"}, ACTION_RUN, MODE_WINDOW_ID, true, 0x1a00007, false, nullptr},
      {{"-window-id", "4194311"}, ACTION_RUN, MODE_WINDOW_ID, true, 4194311, false, nullptr},
      {{"--window-id=0XABC"}, ACTION_RUN, MODE_WINDOW_ID, true, 0xabc, false, nullptr},
      {{"-fullscreen", "-fps", "-no-fps"}, ACTION_RUN, MODE_FULLSCREEN, true, 0, false, nullptr},
      {{"-root", "-window"}, ACTION_RUN, MODE_WINDOW, true, 0, false, nullptr},  // the last mode wins
      {{"-display", ":7"}, ACTION_RUN, MODE_WINDOW, false, 0, false, ":7"},
      {{"-help"}, ACTION_HELP, MODE_WINDOW, false, 0, false, nullptr},
      {{"--print-xml"}, ACTION_PRINT_XML, MODE_WINDOW, false, 0, false, nullptr},
      {{"-print-settings", "-speed", "3"}, ACTION_PRINT_SETTINGS, MODE_WINDOW, false, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    clearSettingOverrides();
    Parse p = parse(c.words);
    ASSERT_TRUE(p.ok) << shown << p.why.text;
    EXPECT_EQ(p.options.action, c.action) << shown;
    EXPECT_EQ(p.options.mode, c.mode) << shown;
    EXPECT_EQ(p.options.modeGiven, c.modeGiven) << shown;
    EXPECT_EQ(p.options.windowId, c.windowId) << shown;
    EXPECT_EQ(p.options.fps, c.fps) << shown;
    EXPECT_STREQ(p.options.display ? p.options.display : "", c.display ? c.display : "") << shown;
  }
}

TEST_F(X11OptionsTest, BadInputIsRejectedWithTheReason) {
  struct Case {
    std::vector<std::string> words;
    const char* reasonPart;
  };
  const Case cases[] = {
      {{"-bogus"}, "unknown option \"-bogus\""},
      {{"--no-such"}, "unknown option"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"-"}, "unexpected argument"},
      {{"-speed"}, "-speed needs a value (1..100)"},
      {{"-speed", "0"}, "outside 1..100"},
      {{"-speed", "101"}, "outside 1..100"},
      {{"-speed", "fast"}, "not one of 1..100"},
      {{"-speed", "5x"}, "not one of"},
      {{"-speed", "99999999999999999999"}, "not one of"},
      {{"-interval", "-1"}, "outside 1..100"},
      {{"-character", "cat"}, "not one of none|boy|girl"},
      {{"-character", "3"}, "outside 0..2"},
      {{"-white=1"}, "takes no value"},
      {{"-window-id"}, "needs a window id"},
      {{"-window-id", "0"}, "not a window id"},
      {{"-window-id", "0x"}, "not a window id"},
      {{"-window-id", "12z"}, "not a window id"},
      {{"-window-id", "-5"}, "not a window id"},
      {{"-window-id", "0x100000000"}, "not a window id"},
      {{"-display"}, "needs a display name"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    clearSettingOverrides();
    Parse p = parse(c.words);
    EXPECT_FALSE(p.ok) << shown;
    EXPECT_NE(std::strstr(p.why.text, c.reasonPart), nullptr) << shown << "gave: " << p.why.text;
  }
}

TEST(X11ResolveMode, TheXscreensaverWindowWinsOverWindowAndRoot) {
  struct Case {
    X11Mode given;
    unsigned long givenId;
    const char* env;
    bool ok;
    X11Mode mode;
    unsigned long id;
  };
  const Case cases[] = {
      {MODE_WINDOW, 0, nullptr, true, MODE_WINDOW, 0},
      {MODE_WINDOW, 0, "", true, MODE_WINDOW, 0},
      {MODE_WINDOW, 0, "0x400001", true, MODE_WINDOW_ID, 0x400001},
      {MODE_ROOT, 0, "4194305", true, MODE_WINDOW_ID, 4194305},
      {MODE_WINDOW_ID, 0x77, "0x400001", true, MODE_WINDOW_ID, 0x77},
      {MODE_FULLSCREEN, 0, "0x400001", true, MODE_FULLSCREEN, 0},
      {MODE_ROOT, 0, "junk", false, MODE_ROOT, 0},
  };
  for (const Case& c : cases) {
    X11Options o;
    o.mode = c.given;
    o.windowId = c.givenId;
    X11Mode mode;
    unsigned long id = 0;
    ValidationMessage why;
    EXPECT_EQ(resolveMode(o, c.env, &mode, &id, &why), c.ok) << (c.env ? c.env : "(unset)");
    if (!c.ok) {
      EXPECT_NE(std::strstr(why.text, "XSCREENSAVER_WINDOW"), nullptr);
      continue;
    }
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace

#include "platform/web/page_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

void collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

class PageQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettingOverrides();
    setSettingsStore(nullptr);
  }
  void TearDown() override { clearSettingOverrides(); }

  // The settings in force after the query, with no store.
  SaverSettings apply(const char* query) {
    applyPageQuery(query, &options, collect, &warnings);
    loadSettings();
    return saverSettings;
  }

  PageOptions options;
  std::vector<std::string> warnings;
};

TEST(DecodeQueryComponent, EscapesAndPlus) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  };
  const Case cases[] = {
      {"speed", true, "speed"},
      {"Animation+Speed", true, "Animation Speed"},
      {"Animation%20Speed", true, "Animation Speed"},
      {"%3d%3D", true, "=="},
      {"%e3%83%9f", true, "\xe3\x83\x9f"},
      {"100%", false, ""},
      {"%4", false, ""},
      {"%zz", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(decodeQueryComponent(c.in, &out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST_F(PageQueryTest, SettingsByKeyStoreNameAndCharacterName) {
  SaverSettings s = apply("?character=girl&speed=70&white=1&Display%20BG=0&FIT=1&interval=100");
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(s.characterType, 2);
  EXPECT_EQ(s.animationSpeed, 70);
  EXPECT_EQ(s.characterColor, 1);
  EXPECT_EQ(s.displayBG, 0);
  EXPECT_EQ(s.adjustBG, 1);
  EXPECT_EQ(s.bgSpeed, 100);
  EXPECT_EQ(s.displayLogo, 1);  // not named: the default
  for (int i = 0; i < 3; ++i) {
    clearSettingOverrides();
    EXPECT_EQ(apply((std::string("character=") + CHARACTER_NAMES[i]).c_str()).characterType, i);
  }
  EXPECT_EQ(apply("character=BOY").characterType, 1);
}

TEST_F(PageQueryTest, BadPairsAreIgnoredWithAWarningNamingThem) {
  struct Case {
    const char* query;
    const char* warning;  // all of it after "?"
  };
  const Case cases[] = {
      {"speed=abc", "speed=abc ignored: Animation Speed: \"abc\" is not a number"},
      {"character=9", "character=9 ignored: Character Type: 9 is outside 0..2"},
      {"character=robot", "character=robot ignored: Character Type: \"robot\" is none of none, boy, girl, 0, 1, 2"},
      {"character=", "character= ignored: Character Type: \"\" is none of none, boy, girl, 0, 1, 2"},
      {"character=1.5", "character=1.5 ignored: Character Type: \"1.5\" is none of none, boy, girl, 0, 1, 2"},
      {"speed=0", "speed=0 ignored: Animation Speed: 0 is outside 1..100"},
      {"speed=", "speed= ignored: Animation Speed: \"\" is not a number"},
      {"bogus=1", "bogus=1 ignored: unknown setting \"bogus\""},
      {"white", "white ignored: not of the form name=value"},
      {"speed=5%", "speed=5% ignored: a % escape is not two hexadecimal digits"},
      {"seed=-1", "seed=-1 ignored: seed: \"-1\" is not a whole number from 0 to 4294967295"},
      {"seed=4294967296", "seed=4294967296 ignored: seed: \"4294967296\" is not a whole number from 0 to 4294967295"},
      {"trace=yes", "trace=yes ignored: trace: \"yes\" is neither 0 nor 1"},
  };
  for (const Case& c : cases) {
    warnings.clear();
    clearSettingOverrides();
    options = PageOptions{};
    SaverSettings s = apply(c.query);
    ASSERT_EQ(warnings.size(), 1u) << c.query;
    EXPECT_EQ(warnings[0], std::string("?") + c.warning);
    EXPECT_EQ(s.animationSpeed, 50) << c.query;
    EXPECT_EQ(s.characterType, 1) << c.query;
    EXPECT_FALSE(options.seedGiven) << c.query;
  }
}

TEST_F(PageQueryTest, GoodPairsBesideBadOnesStillCount) {
  const int ignored = applyPageQuery("speed=abc&&speed=30&character=9&", &options, collect, &warnings);
  loadSettings();
  EXPECT_EQ(ignored, 2);
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(saverSettings.animationSpeed, 30);
  EXPECT_EQ(saverSettings.characterType, 1);
}

TEST_F(PageQueryTest, PageOptions) {
  apply("?seed=4294967295&trace=1");
  EXPECT_TRUE(options.seedGiven);
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_TRUE(options.trace);
  EXPECT_TRUE(warnings.empty());
  options = PageOptions{};
  apply("SEED=0");
  EXPECT_TRUE(options.seedGiven);
  EXPECT_EQ(options.seed, 0u);
  EXPECT_EQ(applyPageQuery("", &options, collect, &warnings), 0);
  EXPECT_EQ(applyPageQuery("?", &options, nullptr, nullptr), 0);
}

}  // namespace

#include "platform/headless/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OptionNumbers, WholeNumbersInRangeOnly) {
  const struct {
    const char* text;
    long long low, high;
    bool taken;
    long long value;
  } cases[] = {
      {"0", 0, 10, true, 0},    {"10", 0, 10, true, 10},
      {"-3", -5, 5, true, -3},  {"4294967295", 0, 0xffffffffLL, true, 4294967295LL},
      {"11", 0, 10, false, 0},  {"-1", 0, 10, false, 0},
      {"", 0, 10, false, 0},    {nullptr, 0, 10, false, 0},
      {"5x", 0, 10, false, 0},  {"five", 0, 10, false, 0},
      {"2.5", 0, 10, false, 0}, {"99999999999999999999", 0, 0x7fffffffffffffffLL, false, 0},  // overflows
  };
  for (const auto& c : cases) {
    long long out = -42;
    EXPECT_EQ(parseNumber(c.text, c.low, c.high, &out), c.taken) << (c.text ? c.text : "(null)");
    EXPECT_EQ(out, c.taken ? c.value : -42) << "a refused number leaves the value: " << (c.text ? c.text : "(null)");
  }
}

TEST(OptionNumbers, DecimalsRefuseNanAndTrailingText) {
  const struct {
    const char* text;
    bool taken;
    double value;
  } cases[] = {
      {"0", true, 0},     {"99.5", true, 99.5}, {"100", true, 100},  {"100.01", false, 0},
      {"-0.1", false, 0}, {"nan", false, 0},    {"inf", false, 0},   {"", false, 0},
      {"5%", false, 0},   {nullptr, false, 0},  {"1e400", false, 0},
  };
  for (const auto& c : cases) {
    double out = -1;
    EXPECT_EQ(parseDecimal(c.text, 0, 100, &out), c.taken) << (c.text ? c.text : "(null)");
    if (c.taken) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

TEST(OptionNumbers, SizesAreTwoWholeNumbersFrom1To16384) {
  const struct {
    const char* text;
    bool taken;
    int width, height;
  } cases[] = {
      {"640x480", true, 640, 480}, {"1x16384", true, 1, 16384}, {"0x480", false, 0, 0}, {"640x16385", false, 0, 0},
      {"640", false, 0, 0},        {"x480", false, 0, 0},       {"640x", false, 0, 0},  {"640x480x2", false, 0, 0},
      {"-640x480", false, 0, 0},   {nullptr, false, 0, 0},
  };
  for (const auto& c : cases) {
    int w = 7, h = 7;
    EXPECT_EQ(parseSize(c.text, &w, &h), c.taken) << (c.text ? c.text : "(null)");
    if (c.taken) {
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, c.height) << c.text;
    } else {
      EXPECT_EQ(w * 100 + h, 707) << "a refused size leaves both: " << (c.text ? c.text : "(null)");
    }
  }
}

void testUsage(FILE* to) { std::fprintf(to, "usage: test [--count N] [--name TEXT] [--quiet] [--pair A B]\n"); }

struct Parsed {
  int count = 1;
  std::string name;
  bool quiet = false;
  std::string pair;
  int status = 0;
  std::string err, out;
};

Parsed parse(std::vector<std::string> args) {
  Parsed p;
  const std::vector<CommandOption> options = {
      numberOption("--count", 1, 100, &p.count, "needs 1 to 100"),
      textOption("--name", &p.name, "needs a name"),
      switchOption("--quiet", &p.quiet),
      {"--pair", 2,
       [&](const char* const* v) -> const char* {
         if (!v[0] || !v[1]) return "needs two values";
         p.pair = std::string(v[0]) + "+" + v[1];
         return nullptr;
       }},
  };
  args.insert(args.begin(), "test");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  p.status = parseCommandOptions("test", static_cast<int>(argv.size()), argv.data(), options, testUsage);
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(OptionLoop, TakesEachOptionWithItsValues) {
  const Parsed p = parse({"--count", "7", "--pair", "a", "b", "--quiet", "--name", "--count"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.count, 7);
  EXPECT_EQ(p.pair, "a+b");
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.name, "--count") << "a value is taken as it is, even one that looks like an option";
  EXPECT_EQ(p.err, "");
}

TEST(OptionLoop, RefusesWithTheOptionAndWhatItNeeds) {
  const struct {
    std::vector<std::string> args;
    std::string message;
    bool usage;
  } cases[] = {
      {{"--count", "0"}, "test: --count needs 1 to 100\n", false},
      {{"--count", "abc"}, "test: --count needs 1 to 100\n", false},
      {{"--count"}, "test: --count needs 1 to 100\n", false},
      {{"--quiet", "--name"}, "test: --name needs a name\n", false},
      {{"--pair", "a"}, "test: --pair needs two values\n", false},
      {{"--colour"}, "test: unknown option '--colour'\n", true},
      {{"7"}, "test: unknown option '7'\n", true},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.status, 2) << c.message;
    EXPECT_EQ(p.err.rfind(c.message, 0), 0u) << p.err;
    EXPECT_EQ(p.err.find("usage: test") != std::string::npos, c.usage) << p.err;
    EXPECT_EQ(p.out, "");
  }
}

TEST(OptionLoop, HelpWritesTheUsageToStandardOutputAndStops) {
  for (const char* help : {"--help", "-h"}) {
    const Parsed p = parse({help, "--count", "0"});
    EXPECT_EQ(p.status, -1) << help;
    EXPECT_EQ(p.out.rfind("usage: test", 0), 0u) << help;
    EXPECT_EQ(p.err, "") << help;
  }
}

}  // namespace

#include "platform/x11/module_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/x11/options.h"
#include "shell/memory_store.h"
#include "shell/settings.h"

namespace {

std::string moduleXml() {
  std::string xml;
  ValidationMessage why;
  // An ASSERT would not compile here, since it returns without a value; on failure the test goes
  // on with whatever text was built.
  EXPECT_TRUE(buildModuleXml(&xml, &why)) << why.text;
  return xml;
}

// The element of the description whose id is this setting's key.
std::string elementFor(const std::string& xml, const char* key) {
  std::smatch m;
  const std::string id = std::string(" id=\"") + key + "\"";
  std::regex element("<select" + id + ">[\\s\\S]*?</select>|<(number|boolean)" + id + "[^>]*/>");
  if (!std::regex_search(xml, m, element)) return "";
  return m.str();
}

std::string attribute(const std::string& element, const char* name) {
  std::smatch m;
  if (!std::regex_search(element, m, std::regex(std::string(" ") + name + "=\"([^\"]*)\""))) return "";
  return m[1].str();
}

// What the settings would be with the options of one dialog argument.
bool settingsWith(const std::string& arguments, SaverSettings* out) {
  std::vector<std::string> words{"orvae"};
  size_t start = 0;
  while (start < arguments.size()) {
    size_t space = arguments.find(' ', start);
    if (space == std::string::npos) space = arguments.size();
    // Two spaces in a row give an empty word, which is dropped instead of reaching the parser as
    // an argument.
    if (space > start) words.push_back(arguments.substr(start, space - start));
    start = space + 1;
  }
  std::vector<char*> argv;
  // Pointers are taken once all words are in place, because a growing vector may move its strings
  // and leave earlier pointers dangling.
  for (std::string& w : words) argv.push_back(w.data());
  clearSettingOverrides();
  X11Options options;
  ValidationMessage why;
  if (!parseX11Options(static_cast<int>(argv.size()), argv.data(), &options, &why)) {
    ADD_FAILURE() << arguments << ": " << why.text;
    return false;
  }
  // Nothing is stored here, so a value that differs from the default must come from the parsed
  // options.
  MemorySettingsStore empty;
  setSettingsStore(&empty);
  loadSettings();
  // The store is a local object, so the global pointer has to let go of it before the function
  // returns.
  setSettingsStore(nullptr);
  clearSettingOverrides();
  *out = saverSettings;
  return true;
}

TEST(ModuleXml, IsOneScreensaverElementThatStartsWithRoot) {
  std::string xml = moduleXml();
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_NE(xml.find("<screensaver name=\"orvae\" _label=\"Orvae\" gl=\"yes\">"), std::string::npos);
  EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
  EXPECT_NE(xml.find("arg-set=\"--fps\""), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 15), "</screensaver>\n");
}

// Every argument the dialog can pass is one the program takes, and it sets
// the setting of the element it belongs to; at the default the dialog
// passes nothing, so the file's value stands.
TEST(ModuleXml, EveryDialogArgumentSetsItsSetting) {
  std::string xml = moduleXml();
  for (const SettingDefinition& d : settingDefinitions) {
    SCOPED_TRACE(d.storeName);
    std::string element = elementFor(xml, d.key);
    ASSERT_FALSE(element.empty());
    SaverSettings s;
    switch (d.control) {
      case CONTROL_CHECK_BOX: {
        bool onByDefault = d.defaultValue == d.maximum;
        std::string arg = attribute(element, onByDefault ? "arg-unset" : "arg-set");
        ASSERT_FALSE(arg.empty()) << element;
        EXPECT_TRUE(attribute(element, onByDefault ? "arg-set" : "arg-unset").empty()) << element;
        ASSERT_TRUE(settingsWith(arg, &s));
        EXPECT_EQ(s.*d.field, onByDefault ? d.minimum : d.maximum) << arg;
        break;
      }
      case CONTROL_SCROLL_BAR: {
        EXPECT_EQ(attribute(element, "low"), std::to_string(d.minimum));
        EXPECT_EQ(attribute(element, "high"), std::to_string(d.maximum));
        EXPECT_EQ(attribute(element, "default"), std::to_string(d.defaultValue));
        std::string arg = attribute(element, "arg");
        ASSERT_NE(arg.find('%'), std::string::npos) << element;
        for (int32_t v : {d.minimum, d.maximum}) {
          std::string filled = std::regex_replace(arg, std::regex("%"), std::to_string(v));
          ASSERT_TRUE(settingsWith(filled, &s));
          EXPECT_EQ(s.*d.field, v) << filled;
        }
        break;
      }
      case CONTROL_COMBO_BOX: {
        std::regex option("<option [^>]*?/>");
        int count = 0, withoutArg = 0;
        for (std::sregex_iterator it(element.begin(), element.end(), option), end; it != end; ++it, ++count) {
          std::string arg = attribute(it->str(), "arg-set");
          if (arg.empty()) {
            ++withoutArg;
            continue;
          }
          ASSERT_TRUE(settingsWith(arg, &s));
          EXPECT_EQ(s.*d.field, d.minimum + count) << arg;
        }
        EXPECT_EQ(count, d.maximum - d.minimum + 1);
        EXPECT_EQ(withoutArg, 1);  // the default's entry
        break;
      }
    }
  }
}

}  // namespace

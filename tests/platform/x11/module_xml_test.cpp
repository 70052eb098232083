#include "platform/x11/module_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/options.h"
#include "shell/memory_store.h"
#include "shell/settings.h"

namespace {

std::string moduleXml() {
  std::string xml;
  ValidationMessage why;
  EXPECT_TRUE(buildModuleXml(&xml, &why)) << why.text;
  return xml;
}

// The element of the description whose id is this setting's key: a select
// up to its end tag, a number or boolean up to its "/>".
std::string elementFor(const std::string& xml, const char* key) {
  const std::string id = std::string(" id=\"") + key + "\"";
  size_t at = xml.find("<select" + id + ">");
  if (at != std::string::npos) {
    size_t end = xml.find("</select>", at);
    return end == std::string::npos ? "" : xml.substr(at, end + 9 - at);
  }
  for (const char* tag : {"<number", "<boolean"}) {
    at = xml.find(tag + id);
    if (at == std::string::npos) continue;
    size_t end = xml.find("/>", at);
    return end == std::string::npos ? "" : xml.substr(at, end + 2 - at);
  }
  return "";
}

std::string attribute(const std::string& element, const char* name) {
  const std::string opening = std::string(" ") + name + "=\"";
  size_t at = element.find(opening);
  if (at == std::string::npos) return "";
  at += opening.size();
  return element.substr(at, element.find('"', at) - at);
}

// The <option .../> entries of a select, in order.
std::vector<std::string> optionsOf(const std::string& select) {
  std::vector<std::string> options;
  for (size_t at = select.find("<option "); at != std::string::npos; at = select.find("<option ", at + 1)) {
    options.push_back(select.substr(at, select.find("/>", at) + 2 - at));
  }
  return options;
}

// What the settings would be with the options of one dialog argument.
bool settingsWith(const std::string& arguments, SaverSettings* out) {
  std::vector<std::string> words{"orvae"};
  size_t start = 0;
  while (start < arguments.size()) {
    size_t space = arguments.find(' ', start);
    if (space == std::string::npos) space = arguments.size();
    if (space > start) words.push_back(arguments.substr(start, space - start));
    start = space + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  clearSettingOverrides();
  X11Options options;
  ValidationMessage why;
  if (!parseX11Options(static_cast<int>(argv.size()), argv.data(), &options, &why)) {
    ADD_FAILURE() << arguments << ": " << why.text;
    return false;
  }
  MemorySettingsStore empty;
  setSettingsStore(&empty);
  loadSettings();
  setSettingsStore(nullptr);
  clearSettingOverrides();
  *out = saverSettings;
  return true;
}

TEST(ModuleXml, IsOneScreensaverElementThatStartsWithRoot) {
  std::string xml = moduleXml();
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_NE(xml.find("<screensaver name=\"orvae\" _label=\"Orvae\" gl=\"yes\">"), std::string::npos);
  EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
  EXPECT_NE(xml.find("arg-set=\"--fps\""), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 15), "</screensaver>\n");
}

// Every argument the dialog can pass is one the program takes, and it sets
// the setting of the element it belongs to; at the default the dialog
// passes nothing, and the default stands (--no-settings-file).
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
          std::string filled = arg;
          filled.replace(filled.find('%'), 1, std::to_string(v));
          ASSERT_TRUE(settingsWith(filled, &s));
          EXPECT_EQ(s.*d.field, v) << filled;
        }
        break;
      }
      case CONTROL_COMBO_BOX: {
        int count = 0, withoutArg = 0;
        for (const std::string& option : optionsOf(element)) {
          std::string arg = attribute(option, "arg-set");
          if (arg.empty()) {
            ++withoutArg;
          } else {
            ASSERT_TRUE(settingsWith(arg, &s));
            EXPECT_EQ(s.*d.field, d.minimum + count) << arg;
          }
          ++count;
        }
        EXPECT_EQ(count, d.maximum - d.minimum + 1);
        EXPECT_EQ(withoutArg, 1);  // the default's entry
        break;
      }
    }
  }
}

}  // namespace

namespace {

// xscreensaver's stock descriptions: plain text, links as bare lines, and
// "Written by ...; YEAR." last (the panel's title takes the year from it).
// Run from it, the options are the whole of the settings.
TEST(ModuleXml, DescriptionFollowsTheStockFormAndTheFileIsNotRead) {
  const std::string xml = moduleXml();
  EXPECT_NE(xml.find("<command arg=\"--no-settings-file\"/>"), std::string::npos);
  const size_t open = xml.find("<_description>\n"), close = xml.find("  </_description>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const std::string text = xml.substr(open + 15, close - open - 15);
  EXPECT_EQ(text.find('<'), std::string::npos) << "markup in the description: " << text;
  EXPECT_NE(text.find("\n" ORVAE_WEB_ADDRESS "\n"), std::string::npos) << text;
  const size_t last = text.rfind('\n', text.size() - 2);
  const std::string lastLine = text.substr(last + 1);
  EXPECT_EQ(lastLine.rfind("Written by ", 0), 0u) << lastLine;
  ASSERT_GE(lastLine.size(), 8u);
  // "; YEAR.\n" at its end.
  const std::string end = lastLine.substr(lastLine.size() - 8);
  EXPECT_EQ(end.substr(0, 2), "; ") << lastLine;
  EXPECT_EQ(end.substr(2, 4).find_first_not_of("0123456789"), std::string::npos) << lastLine;
  EXPECT_EQ(end.substr(6), ".\n") << lastLine;
}

// What orvae-settings writes into the entry reads back as the settings, and
// the defaults are left out as the panel leaves them out.
TEST(ModuleXml, PanelArgumentsReadBackAsTheSettings) {
  resetSettings();
  const SaverSettings defaults = saverSettings;
  EXPECT_EQ(moduleSettingArguments(defaults), "");
  const SaverSettings cases[] = {
      {2, 50, 0, 1, 0, 1, 0, 25}, {0, 1, 1, 0, 1, 0, 1, 1}, {1, 100, 1, 1, 1, 1, 1, 100}, {2, 7, 0, 0, 0, 0, 0, 93}};
  for (const SaverSettings& c : cases) {
    const std::string arguments = moduleSettingArguments(c);
    SCOPED_TRACE(arguments);
    SaverSettings s;
    ASSERT_TRUE(settingsWith(arguments, &s));
    for (const SettingDefinition& d : settingDefinitions) {
      EXPECT_EQ(s.*d.field, c.*d.field) << d.storeName;
      // Only what differs from the default is written.
      std::string option = "-";
      option += d.key;
      const bool named = arguments.find(option) != std::string::npos;
      EXPECT_EQ(named, c.*d.field != defaults.*d.field) << d.storeName;
    }
  }
}

}  // namespace

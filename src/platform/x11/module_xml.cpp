#include "platform/x11/module_xml.h"

#include <cstdio>

#include "platform/x11/options.h"
#include "shell/settings.h"

namespace {

// Works in one pass over the input, so the ampersands it writes itself are not escaped again. The
// double quote matters because the results land inside double-quoted attributes. The text must not
// be null.
std::string escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    switch (*c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += *c;
    }
  }
  return out;
}

// xscreensaver passes an option only when the user moves away from the
// default: a check box that is on by default gets arg-unset, one that is off
// arg-set; a slider's arg is left out at its default; the select entry
// without arg-set is the default.
bool appendSetting(std::string* xml, const SettingDefinition& d, ValidationMessage* why) {
  const SettingPresentation* p = settingPresentation(d);
  if (!p) return fail(why, "setting \"%s\" has no label in the X11 host", d.storeName);
  const std::string label = escaped(p->label);
  char line[512];
  switch (d.control) {
    case CONTROL_COMBO_BOX:
      if (!p->valueNames || !p->valueLabels) return fail(why, "setting \"%s\" has no value names", d.storeName);
      *xml += "    <select id=\"" + std::string(d.key) + "\">\n";
      // The name and label arrays are indexed from the minimum, not from zero: with a range of 2
      // to 4, value 3 reads entry 1. Both arrays need an entry for each value in the range.
      for (int32_t v = d.minimum; v <= d.maximum; ++v) {
        const char* name = p->valueNames[v - d.minimum];
        std::snprintf(line, sizeof line, "      <option id=\"%s\" _label=\"%s: %s\"", name, label.c_str(),
                      escaped(p->valueLabels[v - d.minimum]).c_str());
        *xml += line;
        if (v != d.defaultValue) *xml += " arg-set=\"--" + std::string(d.key) + " " + name + "\"";
        *xml += "/>\n";
      }
      *xml += "    </select>\n";
      return true;
    case CONTROL_SCROLL_BAR:
      if (!p->lowLabel || !p->highLabel) return fail(why, "setting \"%s\" has no slider labels", d.storeName);
      // The doubled percent sign prints as a single one, which xscreensaver replaces with the
      // slider's position when it builds the command line.
      std::snprintf(line, sizeof line,
                    "    <number id=\"%s\" type=\"slider\" arg=\"--%s %%\"\n"
                    "            _label=\"%s\" _low-label=\"%s\" _high-label=\"%s\"\n"
                    "            low=\"%d\" high=\"%d\" default=\"%d\"/>\n",
                    d.key, d.key, label.c_str(), escaped(p->lowLabel).c_str(), escaped(p->highLabel).c_str(), d.minimum,
                    d.maximum, d.defaultValue);
      *xml += line;
      return true;
    case CONTROL_CHECK_BOX:
      // A default equal to the maximum means the box starts ticked, so the option to pass is the
      // one for clearing it; parseX11Options maps the "no-" form to the minimum.
      if (d.defaultValue == d.maximum) {
        std::snprintf(line, sizeof line, "    <boolean id=\"%s\" _label=\"%s\" arg-unset=\"--no-%s\"/>\n", d.key,
                      label.c_str(), d.key);
      } else {
        std::snprintf(line, sizeof line, "    <boolean id=\"%s\" _label=\"%s\" arg-set=\"--%s\"/>\n", d.key,
                      label.c_str(), d.key);
      }
      *xml += line;
      return true;
  }
  // Reached when the control is none of the three kinds above, so a new kind fails here until it
  // gets a case.
  return fail(why, "setting \"%s\" has an unknown control", d.storeName);
}

}  // namespace

std::string moduleSettingArguments(const SaverSettings& s) {
  std::string out;
  for (const SettingDefinition& d : settingDefinitions) {
    const int32_t value = s.*d.field;
    if (value == d.defaultValue) continue;
    const SettingPresentation* p = settingPresentation(d);
    std::string word;
    if (d.control == CONTROL_CHECK_BOX) {
      word = (d.defaultValue == d.maximum ? "--no-" : "--") + std::string(d.key);
    } else if (d.control == CONTROL_COMBO_BOX && p && p->valueNames && value >= d.minimum && value <= d.maximum) {
      word = "--" + std::string(d.key) + " " + p->valueNames[value - d.minimum];
    } else {
      word = "--" + std::string(d.key) + " " + std::to_string(value);
    }
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

bool buildModuleXml(std::string* out, ValidationMessage* why) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Written by the orvae program from its settings table. -->\n"
      "\n"
      "<screensaver name=\"orvae\" _label=\"Orvae\" gl=\"yes\">\n"
      "  <command arg=\"--root\"/>\n"
      // What this panel shows is the whole of the settings: the per-user
      // file, which may hold other choices, is not read.
      "  <command arg=\"--no-settings-file\"/>\n"
      "\n"
      "  <hgroup>\n"
      "   <vgroup>\n";
  // Choices and sliders on the left, switches on the right.
  for (const SettingDefinition& d : settingDefinitions) {
    if (d.control != CONTROL_CHECK_BOX && !appendSetting(&xml, d, why)) return false;
  }
  xml += "   </vgroup>\n   <vgroup>\n";
  for (const SettingDefinition& d : settingDefinitions) {
    if (d.control == CONTROL_CHECK_BOX && !appendSetting(&xml, d, why)) return false;
  }
  xml +=
      "    <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>\n"
      "   </vgroup>\n"
      "  </hgroup>\n"
      "\n"
      "  <_description>\n"
      "A boy or a girl walks, runs, jumps, stops, idles and turns by itself\n"
      "in front of a slideshow of four background pictures, with the logo\n"
      "and the web address shown at random places. The settings chosen here\n"
      "are the ones it runs with; orvae-settings changes the same ones.\n"
      "\n" ORVAE_WEB_ADDRESS
      "\n"
      "\n"
      "Written by Kestavo; " ORVAE_YEAR
      ".\n"
      "  </_description>\n"
      "</screensaver>\n";
  *out = std::move(xml);
  return true;
}

// write_man_page TEMPLATE OUTPUT VERSION: orvae's manual page, with its
// setting options written from the settings table and the X11 host's words
// for them, so the page lists exactly what the program accepts.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/x11/options.h"
#include "shell/settings.h"

namespace {

// Text as roff shows it: a dash is a minus sign, a backslash is escaped.
std::string roff(const std::string& text) {
  // Builds a new string in one pass, so the backslash added for a dash is not escaped again: x-y
  // becomes x\-y.
  std::string out;
  for (char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

// Changes only a plain a to z in first place; text that starts with a roff escape stays as it is.
std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Collects the text locally and sets *out only at the end, so a failure leaves the caller's string
// as it was.
bool settingsSection(std::string* out) {
  std::ostringstream s;
  for (const SettingDefinition& d : settingDefinitions) {
    const SettingPresentation* p = settingPresentation(d);
    if (!p) {
      std::fprintf(stderr, "write_man_page: the setting \"%s\" has no words of the X11 host\n", d.storeName);
      return false;
    }
    const std::string key = roff(d.key);
    s << ".TP\n";
    if (d.control == CONTROL_CHECK_BOX) {
      s << ".BR \\-" << key << " \", \" \\-no\\-" << key << "\n";
      // A check box counts as on when its default equals the maximum.
      s << capitalized(roff(p->help)) << ". Default: " << (d.defaultValue == d.maximum ? "on" : "off") << ".";
    } else if (d.control == CONTROL_COMBO_BOX && p->valueNames) {
      s << ".BI \\-" << key << " \" ";
      // The names are stored from the minimum upwards, hence v - d.minimum: with a range of 1 to
      // 3, value 1 takes name 0. The bar goes before every name but the first.
      for (int32_t v = d.minimum; v <= d.maximum; ++v)
        s << (v > d.minimum ? "|" : "") << roff(p->valueNames[v - d.minimum]);
      s << "\"\n" << capitalized(roff(p->label)) << ":";
      for (int32_t v = d.minimum; v <= d.maximum; ++v) {
        s << " \\fB" << roff(p->valueNames[v - d.minimum]) << "\\fR (" << roff(p->valueLabels[v - d.minimum]) << ")"
          << (v < d.maximum ? "," : "");
      }
      s << "; the number " << d.minimum << " to " << d.maximum << " also does. Default: \\fB"
        << roff(p->valueNames[d.defaultValue - d.minimum]) << "\\fR.";
    } else {
      // Also takes a combo box that has no value names, which is then described by its number
      // range.
      s << ".BI \\-" << key << " \" N\"\n";
      s << capitalized(roff(p->help)) << ", " << d.minimum << " to " << d.maximum;
      if (p->lowLabel && p->highLabel) s << " (" << roff(p->lowLabel) << " to " << roff(p->highLabel) << ")";
      s << ". Default: " << d.defaultValue << ".";
    }
    s << " In the settings file: \\(lq" << d.storeName << "\\(rq.\n";
  }
  for (int a = 0; a < settingAliasCount; ++a) {
    const SettingAlias& alias = settingAliases[a];
    // An alias must lead to a setting in the table; one that does not stops the page from being
    // written.
    const SettingDefinition* d = findSetting(alias.key);
    if (!d) {
      std::fprintf(stderr, "write_man_page: the option -%s names no setting\n", alias.option);
      return false;
    }
    s << ".TP\n.B \\-" << roff(alias.option) << "\n";
    if (d->control == CONTROL_CHECK_BOX) {
      // For a check box the alias value picks the form: the maximum gives the plain option,
      // anything else the one with no- in front.
      s << "The same as \\fB\\-" << (alias.value == d->maximum ? "" : "no\\-") << roff(d->key) << "\\fR.\n";
    } else {
      s << "The same as \\fB\\-" << roff(d->key) << " " << alias.value << "\\fR.\n";
    }
  }
  *out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_man_page TEMPLATE OUTPUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "write_man_page: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string settings;
  // Runs before the output is opened, so a failure here leaves an existing page untouched.
  if (!settingsSection(&settings)) return 1;
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    // 9 is the length of the mark; the search repeats until the line holds no more of them.
    for (size_t at; (at = line.find("@VERSION@")) != std::string::npos;) line.replace(at, 9, argv[3]);
    // The mark must be the whole line. The settings text already ends in a newline, so none is
    // added.
    if (line == "@SETTINGS@") {
      page << settings;
    } else {
      page << line << "\n";
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  return out.good() ? 0 : 1;
}

#include "platform/x11/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const CHARACTER_LABELS[] = {"None", "Orve, the boy", "Misara, the girl"};

// Looked up by key, so the order of rows is free. Null value names make valueForm show a numeric
// range and parseChoice accept numbers alone.
const SettingPresentation presentations[] = {
    {"character", "Character", nullptr, nullptr, CHARACTER_NAMES, CHARACTER_LABELS, "the character"},
    {"speed", "Animation speed", "Slow", "Fast", nullptr, nullptr, "animation speed"},
    {"white", "White character", nullptr, nullptr, nullptr, nullptr, "draw the character white (-black: black)"},
    {"background", "Show the backgrounds", nullptr, nullptr, nullptr, nullptr, "show the background slideshow"},
    {"fit", "Fit the backgrounds to the screen", nullptr, nullptr, nullptr, nullptr, "stretch the backgrounds to fit"},
    {"logo", "Show the logo and web address", nullptr, nullptr, nullptr, nullptr, "show the logo overlay"},
    {"crossfade", "Cross-fade between backgrounds", nullptr, nullptr, nullptr, nullptr,
     "fade between backgrounds (also -fade)"},
    {"interval", "Background interval", "Short", "Long", nullptr, nullptr, "how long each background stays"},
};

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const SettingDefinition* definitionWithKey(const char* key) {
  for (const SettingDefinition& d : settingDefinitions) {
    if (sameText(d.key, key)) return &d;
  }
  return nullptr;
}

// Puts key=value into the override set, which checks the range.
bool overrideSetting(const SettingDefinition& d, const char* option, long long value, ValidationMessage* why) {
  // The value is turned back into key=value text so that command line values pass the same check
  // as other overrides. On failure the reason is prefixed with the argument as the user typed it.
  char text[96];
  std::snprintf(text, sizeof text, "%s=%lld", d.key, value);
  ValidationMessage reason;
  if (!parseSettingOverride(text, &reason)) return fail(why, "%s: %s", option, reason.text);
  return true;
}

bool parseNumber(const char* text, long long* out) {
  if (!text || !*text) return false;
  // strtoll would skip leading blanks; this test refuses them. A sign on its own gets past here
  // but fails below, because strtoll then converts nothing and end stays on the sign.
  if (!(*text == '-' || *text == '+' || (*text >= '0' && *text <= '9'))) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  // Text left after the digits is refused, so "12x" fails rather than counting as 12.
  if (errno == ERANGE || *end != '\0') return false;
  *out = v;
  return true;
}

// A combo-box value: one of the host's names or the stored number.
bool parseChoice(const SettingDefinition& d, const SettingPresentation* p, const char* text, long long* out) {
  // Names are tried first and must match exactly, case included. With a minimum of 0, "girl" at
  // index 2 gives 2, and typing "2" gives the same through parseNumber. A number is not checked
  // against the range here; overrideSetting does that.
  if (p && p->valueNames) {
    for (int32_t v = d.minimum; v <= d.maximum; ++v) {
      if (sameText(p->valueNames[v - d.minimum], text)) {
        *out = v;
        return true;
      }
    }
  }
  return parseNumber(text, out);
}

// Describes the values a setting option takes, for messages and usage.
std::string valueForm(const SettingDefinition& d, const SettingPresentation* p) {
  if (d.control == CONTROL_COMBO_BOX && p && p->valueNames) {
    std::string form;
    for (int32_t v = d.minimum; v <= d.maximum; ++v) {
      if (!form.empty()) form += '|';
      form += p->valueNames[v - d.minimum];
    }
    return form;
  }
  return std::to_string(d.minimum) + ".." + std::to_string(d.maximum);
}

}  // namespace

// Each row maps an option to a setting key and the value it stores: -black stores 0 under "white".
// The key must exist in the settings table, or using the option fails.
const SettingAlias settingAliases[] = {
    {"black", "white", 0},
    {"fade", "crossfade", 1},
    {"no-fade", "crossfade", 0},
};
// Computed here because the header declares the array without a size, so other files can't take
// its sizeof.
const int settingAliasCount = static_cast<int>(sizeof settingAliases / sizeof settingAliases[0]);

const SettingPresentation* settingPresentation(const SettingDefinition& d) {
  for (const SettingPresentation& p : presentations) {
    if (sameText(p.key, d.key)) return &p;
  }
  return nullptr;
}

bool parseWindowId(const char* text, unsigned long* out) {
  if (!text || !*text) return false;
  int base = 10;
  const char* digits = text;
  // The prefix is stripped by hand, so "0x1f" is read as the digits "1f" in base 16, giving 31. A
  // leading zero alone doesn't mean octal: "010" is ten.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  // Catches a bare "0x", which has no digits after the prefix.
  if (!*digits) return false;
  // strtoull accepts blanks and a minus sign, and would wrap "-1" to a huge number, so each
  // character is checked before the conversion.
  for (const char* c = digits; *c; ++c) {
    bool ok = (*c >= '0' && *c <= '9') || (base == 16 && ((*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F')));
    if (!ok) return false;
  }
  errno = 0;
  unsigned long long v = std::strtoull(digits, nullptr, base);
  // The largest id accepted is 0xffffffff; 0x100000000 is one too many. Zero is refused because X
  // uses it for no window.
  if (errno == ERANGE || v == 0 || v > 0xffffffffULL) return false;
  *out = static_cast<unsigned long>(v);
  return true;
}

bool parseX11Options(int argc, char** argv, X11Options* out, ValidationMessage* why) {
  X11Options o;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] == '\0') return fail(why, "unexpected argument \"%s\"", arg);
    const char* name = arg + (arg[1] == '-' ? 2 : 1);
    // -name=value is the same as -name value.
    std::string base = name;
    const char* inlineValue = nullptr;
    size_t eq = base.find('=');
    if (eq != std::string::npos) {
      inlineValue = name + eq + 1;
      base.resize(eq);
    }
    auto takeValue = [&](const char** value) {
      if (inlineValue) {
        *value = inlineValue;
        return true;
      }
      if (i + 1 >= argc) return false;
      *value = argv[++i];
      return true;
    };
    auto noValue = [&]() {
      if (inlineValue) return fail(why, "%s takes no value", base.c_str());
      return true;
    };
    const char* value = nullptr;

    if (base == "help" || base == "h") {
      if (!noValue()) return false;
      o.action = ACTION_HELP;
    } else if (base == "print-xml") {
      if (!noValue()) return false;
      o.action = ACTION_PRINT_XML;
    } else if (base == "print-settings") {
      if (!noValue()) return false;
      o.action = ACTION_PRINT_SETTINGS;
    } else if (base == "window" || base == "root" || base == "fullscreen") {
      if (!noValue()) return false;
      o.mode = base == "window" ? MODE_WINDOW : base == "root" ? MODE_ROOT : MODE_FULLSCREEN;
      o.modeGiven = true;
    } else if (base == "window-id") {
      if (!takeValue(&value)) return fail(why, "-window-id needs a window id");
      if (!parseWindowId(value, &o.windowId))
        return fail(why, "-window-id: \"%s\" is not a window id (decimal or 0x hex)", value);
      o.mode = MODE_WINDOW_ID;
      o.modeGiven = true;
    } else if (base == "fps" || base == "no-fps") {
      if (!noValue()) return false;
      o.fps = base == "fps";
    } else if (base == "no-settings-file") {
      if (!noValue()) return false;
      o.noSettingsFile = true;
    } else if (base == "trace") {
      if (!noValue()) return false;
      o.trace = true;
    } else if (base == "display") {
      if (!takeValue(&value)) return fail(why, "-display needs a display name");
      o.display = value;
    } else {
      bool matched = false;
      for (int a = 0; a < settingAliasCount && !matched; ++a) {
        if (base != settingAliases[a].option) continue;
        const SettingDefinition* d = definitionWithKey(settingAliases[a].key);
        if (!d) return fail(why, "-%s names no setting", base.c_str());
        if (!noValue() || !overrideSetting(*d, arg, settingAliases[a].value, why)) return false;
        matched = true;
      }
      for (const SettingDefinition& d : settingDefinitions) {
        if (matched) break;
        const SettingPresentation* p = settingPresentation(d);
        if (d.control == CONTROL_CHECK_BOX) {
          bool on = base == d.key;
          bool off = base.compare(0, 3, "no-") == 0 && base.compare(3, std::string::npos, d.key) == 0;
          if (!on && !off) continue;
          if (!noValue() || !overrideSetting(d, arg, on ? d.maximum : d.minimum, why)) return false;
          matched = true;
        } else if (base == d.key) {
          long long v = 0;
          std::string form = valueForm(d, p);
          if (!takeValue(&value)) return fail(why, "-%s needs a value (%s)", d.key, form.c_str());
          bool parsed = d.control == CONTROL_COMBO_BOX ? parseChoice(d, p, value, &v) : parseNumber(value, &v);
          if (!parsed) return fail(why, "-%s: \"%s\" is not one of %s", d.key, value, form.c_str());
          if (!overrideSetting(d, arg, v, why)) return false;
          matched = true;
        }
      }
      if (!matched) return fail(why, "unknown option \"%s\"", arg);
    }
  }
  *out = o;
  return true;
}

bool resolveMode(const X11Options& options, const char* envWindow, X11Mode* mode, unsigned long* windowId,
                 ValidationMessage* why) {
  *mode = options.mode;
  *windowId = options.windowId;
  // These two return before the environment is looked at, so a malformed variable can't make them
  // fail.
  if (options.mode == MODE_WINDOW_ID || options.mode == MODE_FULLSCREEN) return true;
  if (!envWindow || !*envWindow) return true;
  unsigned long id = 0;
  // Parsed into a local id, so on failure the outputs still hold the mode and window from the
  // options.
  if (!parseWindowId(envWindow, &id)) return fail(why, "XSCREENSAVER_WINDOW \"%s\" is not a window id", envWindow);
  *mode = MODE_WINDOW_ID;
  *windowId = id;
  return true;
}

namespace {

// One usage line: the option's form, then its text in a column.
void usageLine(FILE* to, const char* form, const char* text) { std::fprintf(to, "  %-28s %s\n", form, text); }

}  // namespace

void writeUsage(FILE* to) {
  std::fprintf(to,
               "usage: orvae [mode] [options]\n"
               "The Orvae screen saver on X11.\n"
               "\n"
               "Modes:\n");
  usageLine(to, "-window", "a window of its own, 1280x720 (the default); Escape or q closes it");
  usageLine(to, "-root", "draw on the root window");
  usageLine(to, "-window-id ID", "draw into the window ID (decimal or 0x hex)");
  usageLine(to, "-fullscreen", "every monitor; a key, a button or moving the pointer closes it");
  std::fprintf(to, "  With XSCREENSAVER_WINDOW set, -window and -root draw into the window it names.\n\nOptions:\n");
  usageLine(to, "-fps", "show the frame rate and CPU use in a corner");
  usageLine(to, "-display NAME", "the X display (default $DISPLAY)");
  usageLine(to, "-trace", "write the scene's trace lines to standard output");
  usageLine(to, "-no-settings-file", "leave the settings file unread: defaults and options only");
  usageLine(to, "-print-settings", "print the settings this run would use and exit");
  usageLine(to, "-print-xml", "print xscreensaver's description of these options and exit");
  usageLine(to, "-help", "this text");
  std::fprintf(to, "\nSettings (over the per-user settings file, for this run only):\n");
  for (const SettingDefinition& d : settingDefinitions) {
    const SettingPresentation* p = settingPresentation(d);
    const char* help = p ? p->help : d.storeName;
    std::string values = valueForm(d, p);
    char form[96], text[160];
    if (d.control == CONTROL_CHECK_BOX) {
      std::snprintf(form, sizeof form, "-%s, -no-%s", d.key, d.key);
      std::snprintf(text, sizeof text, "%s (default %s)", help, d.defaultValue == d.maximum ? "on" : "off");
    } else if (d.control == CONTROL_COMBO_BOX && p && p->valueNames) {
      std::snprintf(form, sizeof form, "-%s %s", d.key, values.c_str());
      std::snprintf(text, sizeof text, "%s (default %s)", help, p->valueNames[d.defaultValue - d.minimum]);
    } else {
      std::snprintf(form, sizeof form, "-%s N", d.key);
      std::snprintf(text, sizeof text, "%s, %s (default %d)", help, values.c_str(), d.defaultValue);
    }
    usageLine(to, form, text);
  }
  std::fprintf(to, "Options take one dash or two; -name=value is the same as -name value.\n");
}

#include "platform/web/page_query.h"

#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "base/validation.h"
#include "shell/settings.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseUnsigned32(const std::string& text, uint32_t* out) {
  // Ten digits are enough for 4294967295 and keep v far below the 64-bit limit; the range check
  // after the loop refuses the rest, such as 4294967296.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

void report(QueryWarning warn, void* context, const std::string& pair, const char* reason) {
  if (!warn) return;
  char text[400];
  std::snprintf(text, sizeof text, "?%s ignored: %s", pair.c_str(), reason);
  warn(text, context);
}

// Takes one decoded pair; on refusal the reason is in why.
bool applyPair(const std::string& name, const std::string& value, PageOptions* options, ValidationMessage* why) {
  if (equalsIgnoringCase(name, "seed")) {
    if (parseUnsigned32(value, &options->seed)) {
      options->seedGiven = true;
      return true;
    }
    return fail(why, "seed: \"%s\" is not a whole number from 0 to 4294967295", value.c_str());
  }
  if (equalsIgnoringCase(name, "trace")) {
    if (value == "0" || value == "1") {
      options->trace = value == "1";
      return true;
    }
    return fail(why, "trace: \"%s\" is neither 0 nor 1", value.c_str());
  }
  std::string text = name + "=" + value;
  const SettingDefinition* d = findSetting(name);
  if (d && d->field == &SaverSettings::characterType) {
    bool named = false;
    for (int i = CHARACTER_NONE; i <= CHARACTER_GIRL; ++i) {
      if (equalsIgnoringCase(value, CHARACTER_NAMES[i])) {
        text = name + "=" + std::to_string(i);
        named = true;
      }
    }
    // Names are taken too, so a word is not "not a number" but not a name.
    const bool numeric = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    if (!named && !numeric) {
      return fail(why, "%s: \"%s\" is none of %s, %s, %s, 0, 1, 2", d->storeName, value.c_str(), CHARACTER_NAMES[0],
                  CHARACTER_NAMES[1], CHARACTER_NAMES[2]);
    }
  }
  return parseSettingOverride(text.c_str(), why);
}

}  // namespace

bool decodeQueryComponent(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out->push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" stops here, "%41" gives 'A'.
      if (i + 2 >= text.size()) return false;
      int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out->push_back(c);
    }
  }
  return true;
}

int applyPageQuery(std::string_view query, PageOptions* options, QueryWarning warn, void* context) {
  if (!query.empty() && query[0] == '?') query.remove_prefix(1);
  int ignored = 0;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;

    std::string shown;
    // Used only for the warning; a pair with a broken escape is shown as it was written.
    if (!decodeQueryComponent(pair, &shown)) shown = std::string(pair);
    // Split before decoding, so an escaped %26 or %3D stays part of the name or value, and a=b=c
    // gives the value b=c.
    size_t eq = pair.find('=');
    std::string name, value;
    ValidationMessage why;
    bool taken = false;
    if (eq == std::string_view::npos) {
      fail(&why, "not of the form name=value");
    } else if (!decodeQueryComponent(pair.substr(0, eq), &name) || !decodeQueryComponent(pair.substr(eq + 1), &value)) {
      fail(&why, "a %% escape is not two hexadecimal digits");
    } else {
      taken = applyPair(name, value, options, &why);
    }
    if (!taken) {
      ++ignored;
      report(warn, context, shown, why.text);
    }
  }
  return ignored;
}

// Any text through the override parser behind --set (and the X11 host's
// setting options, which hand it "key=value"). It must accept exactly what
// a plain reading of the rule accepts: a setting's store name or key in any
// case, '=', an optional sign and decimal digits of a value inside the
// setting's range. What it accepts must come out of loadSettings; what it
// refuses must say why and change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

bool sameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The setting and value the rule reads from text, or -1.
int expected(const std::string& text, long long* value) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return -1;
  const std::string name = text.substr(0, eq), digits = text.substr(eq + 1);
  int index = -1;
  for (int i = 0; i < SETTING_COUNT && index < 0; ++i) {
    if (sameName(name, settingDefinitions[i].storeName) || sameName(name, settingDefinitions[i].key)) index = i;
  }
  if (index < 0) return -1;
  size_t at = digits.empty() || (digits[0] != '+' && digits[0] != '-') ? 0 : 1;
  if (at == digits.size()) return -1;
  long long v = 0;
  for (; at < digits.size(); ++at) {
    if (digits[at] < '0' || digits[at] > '9') return -1;
    if (v < (1LL << 40)) v = v * 10 + (digits[at] - '0');
  }
  if (digits[0] == '-') v = -v;
  const SettingDefinition& d = settingDefinitions[index];
  if (v < d.minimum || v > d.maximum) return -1;
  *value = v;
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  long long value = 0;
  const int index = expected(text, &value);

  clearSettingOverrides();
  ValidationMessage why;
  const bool ok = parseSettingOverride(text.c_str(), &why);
  if (ok != (index >= 0)) std::abort();
  if (!ok && why.text[0] == '\0') std::abort();
  setSettingsStore(nullptr);
  loadSettings();
  for (int i = 0; i < SETTING_COUNT; ++i) {
    const SettingDefinition& d = settingDefinitions[i];
    const int32_t want = i == index ? static_cast<int32_t>(value) : d.defaultValue;
    if (saverSettings.*d.field != want) std::abort();
  }
  return 0;
}

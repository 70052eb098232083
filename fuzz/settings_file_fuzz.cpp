// Any bytes through the settings file parser. Odd first bytes put the file
// header and the settings key in front of the rest, so the fuzzer spends
// its time on value lines. Whatever the parser reads must be read the same
// way twice, and the values it can read must survive being written and
// read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/file_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text;
  if (size > 0 && (data[0] & 1)) {
    const char* prefix =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n";
    text.assign(prefix, prefix + std::strlen(prefix));
    text.insert(text.end(), data + 1, data + size);
  } else {
    text.assign(data, data + size);
  }
  // An exact-size copy, so that any read past the end is caught.
  char* bytes = static_cast<char*>(std::malloc(text.size() ? text.size() : 1));
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());

  SettingsFileContents first, second;
  ValidationMessage why;
  const bool ok = parseSettingsFile(bytes, text.size(), &first, &why);
  if (!ok && why.text[0] == '\0') std::abort();  // a rejection always says why
  if (parseSettingsFile(bytes, text.size(), &second, nullptr) != ok) std::abort();
  if (std::memcmp(&first, &second, sizeof first) != 0) std::abort();
  std::free(bytes);

  StoredValue values[SETTING_COUNT];
  int count = 0;
  for (int i = 0; i < SETTING_COUNT; ++i) {
    const SettingsFileValue& v = first.values[i];
    if (v.present && !first.keyPresent) std::abort();  // values live in the key
    if (!v.present || v.length != 4) continue;
    const int32_t value = static_cast<int32_t>(uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 |
                                               uint32_t(v.bytes[2]) << 16 | uint32_t(v.bytes[3]) << 24);
    values[count++] = {settingDefinitions[i].storeName, value};
  }
  char written[2048];
  const size_t n = formatSettingsFile(written, sizeof written, values, count);
  if (n == 0) std::abort();
  SettingsFileContents again;
  if (!parseSettingsFile(written, n, &again, &why)) std::abort();
  for (int i = 0; i < count; ++i) {
    const SettingDefinition* d = findSetting(values[i].name);
    const SettingsFileValue& w = again.values[d - settingDefinitions];
    if (!w.present || w.length != 4) std::abort();
    if (std::memcmp(w.bytes, first.values[d - settingDefinitions].bytes, 4) != 0) std::abort();
  }
  return 0;
}

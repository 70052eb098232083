// Any bytes through the settings file parser. The first byte chooses: odd
// puts the file header and the settings key in front of the rest, so the
// fuzzer spends its time on value lines, and with bit 1 as well the whole
// file becomes UTF-16LE as the registry editor exports it (the header and
// key as code units, the rest as raw code units, surrogates and all); even
// takes the bytes as they are. Whatever the parser reads must be read the
// same way twice, UTF-16 of ASCII alone must read as the same text in
// bytes does, and the values it can read must survive being written and
// read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/file_store.h"

namespace {

struct Parsed {
  bool ok;
  SettingsFileContents contents;
};

// Field by field: padding is nobody's business.
bool same(const SettingsFileContents& a, const SettingsFileContents& b) {
  if (a.keyPresent != b.keyPresent) return false;
  for (int i = 0; i < SETTING_COUNT; ++i) {
    const SettingsFileValue &x = a.values[i], &y = b.values[i];
    if (x.present != y.present || x.length != y.length || std::memcmp(x.bytes, y.bytes, 4) != 0) return false;
  }
  return true;
}

// An exact-size copy, so that any read past the end is caught.
Parsed parse(const std::vector<char>& text) {
  char* bytes = static_cast<char*>(std::malloc(text.size() ? text.size() : 1));
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  Parsed first, second;
  ValidationMessage why;
  first.ok = parseSettingsFile(bytes, text.size(), &first.contents, &why);
  if (!first.ok && why.text[0] == '\0') std::abort();  // a rejection always says why
  second.ok = parseSettingsFile(bytes, text.size(), &second.contents, nullptr);
  if (second.ok != first.ok || !same(first.contents, second.contents)) std::abort();
  std::free(bytes);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text;
  const bool structured = size > 0 && (data[0] & 1);
  const bool utf16 = structured && (data[0] & 2);
  if (structured) {
    const char* prefix =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\r\n";
    if (utf16) {
      text = {'\xFF', '\xFE'};
      for (const char* c = prefix; *c; ++c) text.insert(text.end(), {*c, '\0'});
    } else {
      text.assign(prefix, prefix + std::strlen(prefix));
    }
    text.insert(text.end(), data + 1, data + size);
  } else {
    text.assign(data, data + size);
  }
  const Parsed read = parse(text);

  // Code units that are all ASCII: the same file in bytes.
  if (utf16 && (text.size() % 2) == 0) {
    std::vector<char> narrow;
    bool ascii = true;
    for (size_t i = 2; i + 1 < text.size() && ascii; i += 2) {
      ascii = text[i + 1] == 0 && static_cast<uint8_t>(text[i]) < 0x80;
      narrow.push_back(text[i]);
    }
    if (ascii) {
      const Parsed narrowRead = parse(narrow);
      if (narrowRead.ok != read.ok || !same(narrowRead.contents, read.contents)) std::abort();
    }
  }

  StoredValue values[SETTING_COUNT];
  int count = 0;
  for (int i = 0; i < SETTING_COUNT; ++i) {
    const SettingsFileValue& v = read.contents.values[i];
    if (v.present && !read.contents.keyPresent) std::abort();  // values live in the key
    if (!v.present || v.length != 4) continue;
    const int32_t value = static_cast<int32_t>(uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 |
                                               uint32_t(v.bytes[2]) << 16 | uint32_t(v.bytes[3]) << 24);
    values[count++] = {settingDefinitions[i].storeName, value};
  }
  char written[2048];
  const size_t n = formatSettingsFile(written, sizeof written, values, count);
  if (n == 0) std::abort();
  SettingsFileContents again;
  ValidationMessage why;
  if (!parseSettingsFile(written, n, &again, &why)) std::abort();
  for (int i = 0; i < count; ++i) {
    const SettingDefinition* d = findSetting(values[i].name);
    const SettingsFileValue& w = again.values[d - settingDefinitions];
    if (!w.present || w.length != 4) std::abort();
    if (std::memcmp(w.bytes, read.contents.values[d - settingDefinitions].bytes, 4) != 0) std::abort();
  }
  return 0;
}

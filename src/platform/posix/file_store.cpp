#include "platform/posix/file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "platform/posix/safe_replace.h"

// ---------------------------------------------------------------------------
// Parsing

namespace {

constexpr size_t NAME_SIZE = 64;

enum Section { NO_KEY, OUR_KEY, OTHER_KEY };

struct Parser {
  const char* end;
  int line;
  bool ok;
  ValidationMessage first;
};

// Records the first problem only: it is the one worth fixing first.
void problem(Parser& ps, const char* format, ...) __attribute__((format(printf, 2, 3)));
void problem(Parser& ps, const char* format, ...) {
  if (!ps.ok) return;
  ps.ok = false;
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::snprintf(ps.first.text, sizeof ps.first.text, "line %d: %s", ps.line, text);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text at q starts with the word, ignoring case.
bool startsWith(const char* q, const char* end, const char* word) {
  return startsWithIgnoringCase(std::string_view(q, static_cast<size_t>(end - q)), word);
}

// [s, e) as one name.
std::string_view span(const char* s, const char* e) { return std::string_view(s, static_cast<size_t>(e - s)); }

bool atLineEnd(const char* q, const char* end) {
  return q == end || *q == '\n' || (*q == '\r' && (q + 1 == end || q[1] == '\n'));
}

const char* skipBlanks(const char* q, const char* end) {
  while (q < end && isBlank(*q)) ++q;
  return q;
}

// Where a value of this name lands in SettingsFileContents, or -1.
int settingIndex(std::string_view name) {
  const SettingDefinition* d = findSetting(name, STORE_NAMES);
  return d ? static_cast<int>(d - settingDefinitions) : -1;
}

void addByte(SettingsFileValue& v, uint8_t b) {
  if (v.length < 4) v.bytes[v.length] = b;
  if (v.length < UINT32_MAX) ++v.length;
}

// Reads a quoted text with \" and \\ escapes, q at the opening quote.
// Calls take(c) for each character. Returns the position after the closing
// quote, or null when the line ends first.
template <typename Take>
const char* quoted(const char* q, const char* end, Take take) {
  ++q;
  while (!atLineEnd(q, end)) {
    char c = *q++;
    if (c == '"') return q;
    if (c == '\\') {
      if (atLineEnd(q, end)) return nullptr;
      c = *q++;
    }
    take(c);
  }
  return nullptr;
}

// Comma-separated hex bytes, possibly continued on following lines by a
// trailing backslash. Returns the position after the list, or null.
const char* hexBytes(Parser& ps, const char* q, SettingsFileValue& v) {
  const char* end = ps.end;
  q = skipBlanks(q, end);
  if (atLineEnd(q, end)) return q;  // no data at all
  for (;;) {
    int hi = (q < end) ? hexValue(*q) : -1;
    if (hi < 0) {
      problem(ps, "expected a hex byte");
      return nullptr;
    }
    ++q;
    int lo = (q < end) ? hexValue(*q) : -1;
    int byte = hi;
    if (lo >= 0) {
      byte = hi * 16 + lo;
      ++q;
    }
    addByte(v, static_cast<uint8_t>(byte));
    q = skipBlanks(q, end);
    if (q == end || *q != ',') return q;
    q = skipBlanks(q + 1, end);
    if (q < end && *q == '\\') {
      q = skipBlanks(q + 1, end);
      if (!atLineEnd(q, end) || q == end) {
        problem(ps, "a continued line must end with the backslash");
        return nullptr;
      }
      if (*q == '\r') ++q;
      // A lone carriage return may be the last byte: step over the newline
      // only where there is one.
      if (q < end) ++q;
      ++ps.line;
      q = skipBlanks(q, end);
    }
  }
}

// One value line, q at the opening quote of the name. Returns where parsing
// stopped (on the line the value ended on).
const char* valueLine(Parser& ps, const char* q, Section section, SettingsFileContents* out) {
  const char* end = ps.end;
  char name[NAME_SIZE];
  size_t nameLength = 0;
  bool nameFits = true;
  q = quoted(q, end, [&](char c) {
    if (nameLength < NAME_SIZE) name[nameLength] = c;
    if (++nameLength > NAME_SIZE) nameFits = false;
  });
  if (!q) {
    problem(ps, "value name without its closing quote");
    return nullptr;
  }
  int index = (section == OUR_KEY && nameFits) ? settingIndex(std::string_view(name, nameLength)) : -1;
  if (section == NO_KEY) {
    problem(ps, "value outside any key");
    return nullptr;
  }

  SettingsFileValue v = {};
  v.present = true;
  bool wellFormed = true;
  q = skipBlanks(q, end);
  if (q == end || *q != '=') {
    problem(ps, "expected = after the value name");
    wellFormed = false;
  } else {
    q = skipBlanks(q + 1, end);
    if (q < end && *q == '-') {
      v.present = false;  // the value is deleted
      ++q;
    } else if (q < end && *q == '"') {
      q = quoted(q, end, [&](char c) { addByte(v, static_cast<uint8_t>(c)); });
      if (q) {
        addByte(v, 0);  // string data holds its terminator
      } else {
        problem(ps, "string value without its closing quote");
        wellFormed = false;
      }
    } else if (startsWith(q, end, "dword:")) {
      q += 6;
      uint32_t x = 0;
      int digits = 0;
      while (q < end && hexValue(*q) >= 0) {
        x = x * 16 + static_cast<uint32_t>(hexValue(*q));
        ++q;
        ++digits;
      }
      if (digits == 0 || digits > 8) {
        problem(ps, "a dword needs 1 to 8 hex digits, found %d", digits);
        wellFormed = false;
      } else {
        for (int i = 0; i < 4; ++i) addByte(v, static_cast<uint8_t>(x >> (8 * i)));
      }
    } else if (startsWith(q, end, "hex:") || startsWith(q, end, "hex(")) {
      q += 3;
      if (*q == '(') {
        ++q;
        int digits = 0;
        while (q < end && hexValue(*q) >= 0) ++q, ++digits;
        if (digits == 0 || !startsWith(q, end, "):")) {
          problem(ps, "value type must read hex(n): with n in hex");
          wellFormed = false;
        } else {
          q += 1;
        }
      }
      if (wellFormed) {
        q = hexBytes(ps, q + 1, v);  // past the colon
        wellFormed = q != nullptr;
      }
    } else {
      problem(ps, "unknown value type (expected dword:, hex:, a string or -)");
      wellFormed = false;
    }
  }
  if (wellFormed) {
    q = skipBlanks(q, end);
    if (!atLineEnd(q, end)) {
      problem(ps, "unexpected text after the value");
      wellFormed = false;
    }
  }
  // The last line about a value wins; one that cannot be read leaves the
  // value missing, so it takes its default.
  if (index >= 0) out->values[index] = wellFormed ? v : SettingsFileValue{};
  return wellFormed ? q : nullptr;
}

void keyLine(Parser& ps, const char* s, const char* e, Section& section, SettingsFileContents* out) {
  if (e - s < 2 || e[-1] != ']') {
    problem(ps, "key name without its closing bracket");
    section = OTHER_KEY;  // what follows is not ours for sure
    return;
  }
  const char* name = s + 1;
  const char* nameEnd = e - 1;
  bool deleting = name < nameEnd && *name == '-';
  if (deleting) ++name;
  bool ours = equalsIgnoringCase(span(name, nameEnd), SETTINGS_FILE_KEY);
  if (deleting) {
    if (ours) *out = SettingsFileContents{};
    section = OTHER_KEY;
  } else if (ours) {
    out->keyPresent = true;
    section = OUR_KEY;
  } else {
    section = OTHER_KEY;
  }
}

void putUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16LE text (after its mark) as UTF-8, so that one parser reads both.
// Only names and string data can hold anything but ASCII; an unpaired
// surrogate or a last odd byte becomes U+FFFD rather than ending the read.
std::string utf16ToUtf8(const uint8_t* p, size_t n) {
  constexpr uint32_t REPLACEMENT = 0xFFFD;
  std::string out;
  out.reserve(n / 2 * 3 + 3);
  size_t i = 0;
  for (; i + 1 < n; i += 2) {
    uint32_t c = p[i] | uint32_t(p[i + 1]) << 8;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
      const uint32_t low = p[i + 2] | uint32_t(p[i + 3]) << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = REPLACEMENT;
    putUtf8(out, c);
  }
  if (i < n) putUtf8(out, REPLACEMENT);
  return out;
}

}  // namespace

bool parseSettingsFile(const char* data, size_t length, SettingsFileContents* out, ValidationMessage* why) {
  *out = SettingsFileContents{};
  if (!data) length = 0;
  const char* p = data;
  const char* end = data + length;
  Parser ps = {end, 0, true, {}};

  if (length >= 2 && uint8_t(p[0]) == 0xFE && uint8_t(p[1]) == 0xFF)
    return fail(why, "the file is UTF-16 big-endian text; save it as UTF-8 or UTF-16LE");
  if (length >= 2 && uint8_t(p[0]) == 0xFF && uint8_t(p[1]) == 0xFE) {
    // What the registry editor exports.
    const std::string text = utf16ToUtf8(reinterpret_cast<const uint8_t*>(p) + 2, length - 2);
    return parseSettingsFile(text.data(), text.size(), out, why);
  }
  if (length >= 3 && uint8_t(p[0]) == 0xEF && uint8_t(p[1]) == 0xBB && uint8_t(p[2]) == 0xBF) p += 3;

  bool headerSeen = false;
  Section section = NO_KEY;
  while (p < end) {
    ++ps.line;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) lineEnd = end;
    const char* s = skipBlanks(p, lineEnd);
    const char* e = lineEnd;
    if (e > s && e[-1] == '\r') --e;
    while (e > s && isBlank(e[-1])) --e;
    const char* stop = lineEnd;  // where this line's parsing ended

    if (s == e) {
      // blank line
    } else if (!headerSeen) {
      if (!equalsIgnoringCase(span(s, e), SETTINGS_FILE_HEADER) &&
          !equalsIgnoringCase(span(s, e), SETTINGS_FILE_OLD_HEADER)) {
        return fail(why, "line %d: not a registry export (the first line must be \"%s\" or \"%s\")", ps.line,
                    SETTINGS_FILE_HEADER, SETTINGS_FILE_OLD_HEADER);
      }
      headerSeen = true;
    } else if (*s == '[') {
      keyLine(ps, s, e, section, out);
    } else if (*s == '"') {
      const char* q = valueLine(ps, s, section, out);
      // A hex list may have run on over continuation lines.
      if (q && q > lineEnd) {
        stop = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)));
        if (!stop) stop = end;
      }
    }
    // Anything else (comments, default values, text we do not know) is
    // ignored.
    p = (stop < end) ? stop + 1 : end;
  }
  if (!headerSeen) return fail(why, "empty file: not a registry export");
  if (!ps.ok) {
    if (why) *why = ps.first;
    return false;
  }
  return true;
}

size_t formatSettingsFile(char* out, size_t size, const StoredValue* values, int count) {
  size_t used = 0;
  auto put = [&](const char* format, auto... args) {
    if (used >= size) return;
    int n = std::snprintf(out + used, size - used, format, args...);
    used = (n < 0) ? size : used + static_cast<size_t>(n);
  };
  put("%s\n\n[%s]\n", SETTINGS_FILE_HEADER, SETTINGS_FILE_KEY);
  for (int i = 0; i < count; ++i) {
    put("%s", "\"");
    for (const char* c = values[i].name; *c; ++c) {
      if (*c == '"' || *c == '\\') put("%c", '\\');
      put("%c", *c);
    }
    put("\"=dword:%08x\n", static_cast<unsigned>(values[i].value));
  }
  put("%s", "\n");
  return used < size ? used : 0;
}

// ---------------------------------------------------------------------------
// Path

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0]) return home;
  char pwBuffer[4096];
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, pwBuffer, sizeof pwBuffer, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return std::string();
}

bool settingsFilePath(char* out, size_t size) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  int n;
  if (config && config[0] == '/') {
    n = std::snprintf(out, size, "%s/%s", config, SETTINGS_FILE_NAME);
  } else {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const std::string home = homeFolder();
    if (home.empty()) {
      if (size) out[0] = '\0';
      return false;
    }
    n = std::snprintf(out, size, "%s/.config/%s", home.c_str(), SETTINGS_FILE_NAME);
  }
  if (n < 0 || static_cast<size_t>(n) >= size) {
    if (size) out[0] = '\0';
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Store

FileSettingsStore::FileSettingsStore() {
  settingsFilePath(path_, sizeof path_);
  shortenForMessage(path_, messagePath_, sizeof messagePath_);
}

FileSettingsStore::FileSettingsStore(const char* path) {
  if (path && std::strlen(path) < sizeof path_) std::strcpy(path_, path);
  shortenForMessage(path_, messagePath_, sizeof messagePath_);
}

namespace {

template <typename Identity>
Identity identityOf(const struct stat& st) {
  return Identity{static_cast<uint64_t>(st.st_dev),         static_cast<uint64_t>(st.st_ino),
                  static_cast<int64_t>(st.st_size),         static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
                  static_cast<int64_t>(st.st_ctim.tv_nsec)};
}

// Whether what stat or fstat describes may be read: a regular file of a
// sane size. Anything else counts as no file, and says why.
bool readable(const struct stat& st, const char* path, ValidationMessage* why) {
  if (!S_ISREG(st.st_mode)) return fail(why, "%s is not a regular file: taken as no file", path);
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > SETTINGS_FILE_MAX_SIZE)
    return fail(why, "%s is larger than %zu bytes: taken as no file", path, SETTINGS_FILE_MAX_SIZE);
  return true;
}

}  // namespace

bool FileSettingsStore::openKey() {
  if (!hasPath()) return false;
  struct stat st;
  const bool found = stat(path_, &st) == 0;
  // Opening a FIFO would wait for a writer, and a device may do anything
  // on open: only a regular file is ever opened.
  if (!found || !readable(st, messagePath_, &problem_)) {
    if (!found) problem_ = ValidationMessage{};
    cached_ = false;
    contents_ = SettingsFileContents{};
    return false;
  }
  // The saver asks 50 times a second; a file that has not changed is not
  // read again. A save renames a new file into place, so it always shows
  // as a new inode.
  if (!cached_ || !(identityOf<Identity>(st) == identity_)) reload();
  return contents_.keyPresent;
}

void FileSettingsStore::reload() {
  contents_ = SettingsFileContents{};
  problem_ = ValidationMessage{};
  cached_ = false;
  // Non-blocking in case something else took the file's place since the
  // stat; for a regular file the flag changes nothing.
  int fd = open(path_, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    fail(&problem_, "cannot open %s: %s", messagePath_, std::strerror(errno));
    return;  // tried again next time
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !readable(st, messagePath_, &problem_)) {
    close(fd);
    return;
  }
  // What we read is described by the open file, not by the earlier stat.
  identity_ = identityOf<Identity>(st);
  cached_ = true;
  ++parseCount_;
  size_t used = 0;
  for (;;) {
    ssize_t n = read(fd, buffer_ + used, sizeof buffer_ - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(&problem_, "cannot read %s: %s", messagePath_, std::strerror(errno));
      close(fd);
      return;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used == sizeof buffer_) break;
  }
  close(fd);
  // It grew since the fstat.
  if (used > SETTINGS_FILE_MAX_SIZE) {
    fail(&problem_, "%s is larger than %zu bytes: taken as no file", messagePath_, SETTINGS_FILE_MAX_SIZE);
    return;
  }
  parseSettingsFile(buffer_, used, &contents_, &problem_);
}

bool FileSettingsStore::readValue(const char* name, int32_t* value, uint32_t* length) {
  if (!name) return false;
  const int index = settingIndex(name);
  if (index < 0 || !contents_.values[index].present) return false;
  const SettingsFileValue& v = contents_.values[index];
  *length = v.length;
  if (v.length == 4) {
    *value = static_cast<int32_t>(uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 |
                                  uint32_t(v.bytes[3]) << 24);
  }
  return true;
}

bool FileSettingsStore::refuse(int error, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(saveProblem_.text, sizeof saveProblem_.text, format, args);
  va_end(args);
  errno = error;
  return false;
}

bool FileSettingsStore::writeValues(const StoredValue* values, int count) {
  saveProblem_ = ValidationMessage{};
  saveRefusal_ = SAVE_NOT_REFUSED;
  if (!hasPath()) return refuse(ENOENT, "no home folder is known, so there is no settings file");
  char text[4096];
  size_t size = formatSettingsFile(text, sizeof text, values, count);
  if (size == 0) return refuse(EINVAL, "the settings do not fit in a settings file");

  FileReplacement how;
  how.makeFolders = true;
  // Earlier versions named their temporaries after the whole file name.
  const char* slash = std::strrchr(path_, '/');
  std::string earlierPrefix = ".";
  earlierPrefix += slash ? slash + 1 : path_;
  earlierPrefix += '.';
  how.olderTemporaryPrefix = earlierPrefix.c_str();
  FileRefusal refusal = FILE_NOT_REFUSED;
  if (replaceFileSafely(path_, text, size, how, &refusal, &saveProblem_)) return true;
  static_assert(int(SAVE_REFUSED_FILE_OWNER) == int(FILE_REFUSED_FILE_OWNER) &&
                int(SAVE_REFUSED_LINK_OWNER) == int(FILE_REFUSED_LINK_OWNER) &&
                int(SAVE_REFUSED_FOLDER_OWNER) == int(FILE_REFUSED_FOLDER_OWNER));
  saveRefusal_ = static_cast<SaveRefusal>(refusal);
  return false;
}

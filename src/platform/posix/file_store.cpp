#include "platform/posix/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"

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

bool settingsFilePath(char* out, size_t size) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  int n;
  if (config && config[0] == '/') {
    n = std::snprintf(out, size, "%s/%s", config, SETTINGS_FILE_NAME);
  } else {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const char* home = std::getenv("HOME");
    char pwBuffer[4096];
    if (!home || !home[0]) {
      struct passwd pw;
      struct passwd* found = nullptr;
      if (getpwuid_r(getuid(), &pw, pwBuffer, sizeof pwBuffer, &found) == 0 && found) home = found->pw_dir;
    }
    if (!home || !home[0]) {
      if (size) out[0] = '\0';
      return false;
    }
    n = std::snprintf(out, size, "%s/.config/%s", home, SETTINGS_FILE_NAME);
  }
  if (n < 0 || static_cast<size_t>(n) >= size) {
    if (size) out[0] = '\0';
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Store

namespace {

// A path as messages name it: one too long for a message keeps its start
// and its end, so that the reason after it is not cut off.
constexpr size_t MESSAGE_PATH_BYTES = 120;

void shortenForMessage(const char* path, char* out, size_t size) {
  const size_t length = std::strlen(path);
  if (length < size && length <= MESSAGE_PATH_BYTES) {
    std::strcpy(out, path);
    return;
  }
  const int head = static_cast<int>(MESSAGE_PATH_BYTES / 3);
  std::snprintf(out, size, "%.*s...%s", head, path, path + length - (MESSAGE_PATH_BYTES - head - 3));
}

}  // namespace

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

namespace {

// Creates every missing folder of the file's path, private to the user.
bool makeFolders(char* path) {
  for (char* c = path + 1; *c; ++c) {
    if (*c != '/') continue;
    *c = '\0';
    struct stat st;
    bool ok = stat(path, &st) == 0 ? S_ISDIR(st.st_mode) : (mkdir(path, 0700) == 0 || errno == EEXIST);
    *c = '/';
    if (!ok) return false;
  }
  return true;
}

// The owner of the nearest folder on the way to path (with its trailing
// slash) that exists. False when none could be looked at.
bool folderOwner(const char* path, uid_t* owner) {
  std::string folder = path;
  while (!folder.empty()) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
      *owner = st.st_uid;
      return true;
    }
    if (errno != ENOENT) return false;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    folder.resize(slash + 1);
  }
  return false;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The name of a temporary beside the file: never longer than the file's
// own (a path that fits stays one that fits) and telling ours apart.
constexpr size_t TEMPORARY_SUFFIX = 6;

std::string temporaryPrefix(const char* fileName) {
  const size_t length = std::strlen(fileName);
  const size_t kept = length > TEMPORARY_SUFFIX + 2 ? length - TEMPORARY_SUFFIX - 2 : 0;
  std::string prefix(kept + 2, '.');
  std::memcpy(&prefix[1], fileName, kept);
  return prefix;
}

std::string temporaryName(const std::string& prefix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[TEMPORARY_SUFFIX] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32);
    for (unsigned char& r : random) r = static_cast<unsigned char>(x >>= 5);
  }
  std::string name = prefix;
  for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
  return name;
}

// A save holds an exclusive lock on its temporary from before the temporary
// has a name until it is renamed into place. One that nobody holds was left
// by a save that was killed: it is removed, and only if it is still the
// file that was checked.
void removeStaleTemporaries(int folder, const std::string& prefix) {
  const int listing = dup(folder);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  // The copy of the descriptor shares its position with the one before.
  rewinddir(dir);
  const size_t length = prefix.size() + TEMPORARY_SUFFIX;
  while (const dirent* e = readdir(dir)) {
    if (std::strlen(e->d_name) != length || std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const int fd = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() && held.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folder, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlinkat(folder, e->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

bool writeContents(int fd, const char* text, size_t size, mode_t mode, gid_t group) {
  // The group only when the file had another: a failure to keep it is no
  // reason to fail the save.
  if (group != static_cast<gid_t>(-1) && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
  }
  return fchmod(fd, mode) == 0 && writeAll(fd, text, size) && fsync(fd) == 0;
}

// An unnamed file, written, then linked under a temporary name for the
// rename: a save killed before the link leaves nothing. -1 with errno
// where the file system has no unnamed files (the caller falls back).
int linkUnnamedTemporary(int folder, const std::string& prefix, const char* text, size_t size, mode_t mode, gid_t group,
                         std::string* name) {
  const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX) != 0 || !writeContents(fd, text, size, mode, group)) {
    const int error = errno;
    close(fd);
    errno = error ? error : EIO;
    return -2;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = temporaryName(prefix);
    if (linkat(AT_FDCWD, self, folder, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    if (errno == EEXIST) continue;
    // Without /proc, the same through the descriptor (needs privileges).
    if (linkat(fd, "", folder, name->c_str(), AT_EMPTY_PATH) == 0) return fd;
    break;
  }
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// The same with a named temporary, for file systems without unnamed files.
int namedTemporary(int folder, const std::string& prefix, const char* text, size_t size, mode_t mode, gid_t group,
                   std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = temporaryName(prefix);
    const int fd = openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    struct stat held, named;
    // Locked before a cleaner took it for stale, or made again.
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &held) != 0 ||
        fstatat(folder, name->c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != held.st_ino) {
      close(fd);
      continue;
    }
    if (!writeContents(fd, text, size, mode, group)) {
      const int error = errno;
      unlinkat(folder, name->c_str(), 0);
      close(fd);
      errno = error ? error : EIO;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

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

  // Another user's file or link is never replaced or followed: a program
  // run as root with that user's HOME would otherwise leave a file the user
  // cannot read, or write through a link the user planted.
  const uid_t me = geteuid();
  char target[PATH_MAX > sizeof path_ ? PATH_MAX : sizeof path_];
  std::strcpy(target, path_);
  struct stat st;
  bool exists = lstat(path_, &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    if (st.st_uid != me) {
      saveRefusal_ = SAVE_REFUSED_LINK_OWNER;
      return refuse(EPERM, "%s is a link owned by another user (uid %u): not followed", messagePath_,
                    static_cast<unsigned>(st.st_uid));
    }
    // A link to a settings file kept elsewhere stays a link: the new file
    // replaces the one it points to. A link to anything else is replaced.
    struct stat pointed;
    if (realpath(path_, target) && stat(target, &pointed) == 0 && S_ISREG(pointed.st_mode)) {
      st = pointed;
    } else {
      std::strcpy(target, path_);
    }
  }
  char shownTarget[160];
  shortenForMessage(target, shownTarget, sizeof shownTarget);
  if (exists && st.st_uid != me) {
    saveRefusal_ = SAVE_REFUSED_FILE_OWNER;
    return refuse(EPERM, "%s belongs to another user (uid %u): not replaced", shownTarget,
                  static_cast<unsigned>(st.st_uid));
  }
  // A file that is there keeps its mode and group; a new one is private.
  const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : 0600;
  const gid_t group = exists && S_ISREG(st.st_mode) && st.st_gid != getegid() ? st.st_gid : static_cast<gid_t>(-1);

  char folderPath[sizeof target];
  std::strcpy(folderPath, target);
  char* slash = std::strrchr(folderPath, '/');
  if (!slash) return refuse(EINVAL, "%s is not an absolute path", target);
  slash[1] = '\0';
  const char* fileName = target + (slash - folderPath) + 1;
  char shownFolder[160];
  shortenForMessage(folderPath, shownFolder, sizeof shownFolder);
  // Nor are folders made, or a file, in another user's folder: they would
  // be ours, and that user could not use them. Folders of root are the
  // system's, not another user's.
  uid_t owner = me;
  if (folderOwner(folderPath, &owner) && owner != me && owner != 0) {
    saveRefusal_ = SAVE_REFUSED_FOLDER_OWNER;
    return refuse(EPERM, "the folder %s belongs to another user (uid %u): no file made in it", shownFolder,
                  static_cast<unsigned>(owner));
  }
  if (!makeFolders(folderPath))
    return refuse(errno, "cannot make the folder %s: %s", shownFolder, std::strerror(errno));
  const int folder = open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return refuse(errno, "cannot open the folder %s: %s", shownFolder, std::strerror(errno));

  const std::string prefix = temporaryPrefix(fileName);
  removeStaleTemporaries(folder, prefix);
  // Earlier versions named theirs after the whole file name.
  std::string earlierPrefix = ".";
  earlierPrefix += fileName;
  earlierPrefix += '.';
  removeStaleTemporaries(folder, earlierPrefix);
  // A reader sees the old file or the new one, never a part of either.
  std::string temporary;
  int fd = linkUnnamedTemporary(folder, prefix, text, size, mode, group, &temporary);
  if (fd == -1) fd = namedTemporary(folder, prefix, text, size, mode, group, &temporary);
  if (fd < 0) {
    const int error = errno;
    close(folder);
    return refuse(error, "cannot write in %s: %s", shownFolder, std::strerror(error));
  }
  bool ok = renameat(folder, temporary.c_str(), folder, fileName) == 0;
  const int error = errno;
  if (!ok) unlinkat(folder, temporary.c_str(), 0);
  close(fd);
  if (ok) {
    // Make the rename itself durable.
    fsync(folder);
  }
  close(folder);
  if (!ok) return refuse(error, "cannot replace %s: %s", shownTarget, std::strerror(error));
  return true;
}

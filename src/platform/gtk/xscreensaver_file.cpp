#include "platform/gtk/xscreensaver_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/file_store.h"
#include "platform/posix/safe_replace.h"
#include "platform/x11/module_xml.h"
#include "platform/x11/options.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

constexpr size_t MAX_FILE_BYTES = 1 << 20;
constexpr const char* NO_SETTINGS_FILE = "--no-settings-file";

// One "name: value" of the file, over one or more lines.
struct Resource {
  size_t lineBegin = 0;   // first byte of its first line
  size_t valueBegin = 0;  // first byte after the colon and the blanks after it
  size_t end = 0;         // the end of its last line, before the newline
  std::string name;
};

// One command of the programs list, with where its parts are in the file.
struct Entry {
  size_t begin = 0;         // its first byte that is not blank
  size_t dash = 0;          // the "-" of a disabled one
  size_t commandBegin = 0;  // [commandBegin, commandEnd): the command
  size_t commandEnd = 0;
  bool enabled = true;
  std::string command;
};

struct ParsedFile {
  std::vector<Resource> resources;
  int programs = -1;  // index into resources
  std::vector<Entry> entries;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// "programs", "*programs" and "xscreensaver.programs" name the same resource.
std::string shortName(const std::string& name) {
  size_t cut = name.find_last_of(".*");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool isOrvae(const std::string& command) {
  std::string program = command.substr(0, command.find_first_of(" \t"));
  size_t slash = program.rfind('/');
  if (slash != std::string::npos) program = program.substr(slash + 1);
  return program == "orvae";
}

// The entries of the value in [begin, end): split at each "\n" escape; a
// backslash that ends a line only continues it.
void parseEntries(std::string_view text, size_t begin, size_t end, std::vector<Entry>* out) {
  size_t i = begin;
  while (i < end) {
    // The entry's characters as the daemon reads them, each with its offset.
    std::string joined;
    std::vector<size_t> at;
    while (i < end) {
      if (text[i] == '\\' && i + 1 < end && text[i + 1] == '\n') {
        i += 2;
      } else if (text[i] == '\\' && i + 1 < end && text[i + 1] == 'n') {
        i += 2;
        break;
      } else {
        joined += text[i];
        at.push_back(i);
        ++i;
      }
    }
    size_t k = 0;
    while (k < joined.size() && (blank(joined[k]) || joined[k] == '\n')) ++k;
    size_t last = joined.size();
    while (last > k && (blank(joined[last - 1]) || joined[last - 1] == '\n')) --last;
    if (k == last) continue;
    Entry e;
    e.begin = at[k];
    if (joined[k] == '-') {
      e.enabled = false;
      e.dash = at[k];
      ++k;
      while (k < last && blank(joined[k])) ++k;
    }
    // [visual:]
    size_t word = k;
    while (word < last && joined[word] != ':' && joined[word] != '"' && !blank(joined[word])) ++word;
    if (word < last && joined[word] == ':') {
      k = word + 1;
      while (k < last && blank(joined[k])) ++k;
    }
    // ["name"]
    if (k < last && joined[k] == '"') {
      size_t close = joined.find('"', k + 1);
      k = close == std::string::npos || close >= last ? last : close + 1;
      while (k < last && blank(joined[k])) ++k;
    }
    if (k < last) {
      e.commandBegin = at[k];
      e.commandEnd = at[last - 1] + 1;
      e.command = joined.substr(k, last - k);
    } else {
      e.commandBegin = e.commandEnd = at[last - 1] + 1;
    }
    out->push_back(e);
  }
}

bool parseFile(std::string_view text, ParsedFile* out, ValidationMessage* why) {
  if (text.find('\0') != std::string_view::npos) return fail(why, "it holds a NUL byte: it is not a text file");
  size_t pos = 0;
  int line = 1;
  while (pos < text.size()) {
    size_t lineEnd = text.find('\n', pos);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    size_t first = pos;
    while (first < lineEnd && blank(text[first])) ++first;
    if (first == lineEnd || text[first] == '#' || text[first] == '!') {
      pos = lineEnd + 1;
      ++line;
      continue;
    }
    const int startLine = line;
    size_t end = lineEnd;
    while (end > pos && text[end - 1] == '\\') {
      if (end == text.size())
        return fail(why, "line %d goes on past the end of the file (a backslash ends its last line)", startLine);
      end = text.find('\n', end + 1);
      if (end == std::string_view::npos) end = text.size();
      ++line;
    }
    size_t colon = text.find(':', first);
    size_t nameEnd = first;
    while (nameEnd < end && !blank(text[nameEnd]) && text[nameEnd] != ':') ++nameEnd;
    size_t afterName = nameEnd;
    while (afterName < end && blank(text[afterName])) ++afterName;
    if (colon == std::string_view::npos || colon != afterName || nameEnd == first)
      return fail(why, "line %d is neither \"name: value\" nor a comment", startLine);
    Resource r;
    r.lineBegin = pos;
    r.name = shortName(std::string(text.substr(first, nameEnd - first)));
    r.valueBegin = colon + 1;
    while (r.valueBegin < end && blank(text[r.valueBegin])) ++r.valueBegin;
    r.end = end;
    if (r.name == "programs") {
      if (out->programs >= 0) return fail(why, "it has two programs lists (line %d is the second)", startLine);
      out->programs = static_cast<int>(out->resources.size());
    }
    out->resources.push_back(r);
    pos = end + 1;
    ++line;
  }
  if (out->programs >= 0) {
    const Resource& p = out->resources[out->programs];
    parseEntries(text, p.valueBegin, p.end, &out->entries);
  }
  return true;
}

int findResource(const ParsedFile& f, const char* name) {
  for (size_t i = 0; i < f.resources.size(); ++i) {
    if (f.resources[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A resource's value without the blanks after it.
std::string_view valueOf(std::string_view text, const Resource& r) {
  size_t end = r.end;
  while (end > r.valueBegin && blank(text[end - 1])) --end;
  return text.substr(r.valueBegin, end - r.valueBegin);
}

struct Edit {
  size_t at;
  size_t erase;
  std::string insert;
};

void replaceValue(std::string_view text, const Resource& r, const std::string& value, std::vector<Edit>* edits) {
  std::string_view old = valueOf(text, r);
  if (old == value) return;
  // "name:" with nothing after it gets a tab before the value.
  const bool needsBlank = r.valueBegin > 0 && text[r.valueBegin - 1] == ':';
  edits->push_back({r.valueBegin, old.size(), (needsBlank ? "\t" : "") + value});
}

std::string entryLine(const std::string& command) { return "  GL: \t\t\t\t" + command + "\t\t\t\t    \\n"; }

// The system-wide list, one entry a line, as a new programs line carries it.
std::vector<std::string> systemEntries(std::string_view systemPrograms) {
  std::vector<std::string> out;
  ParsedFile f;
  if (!parseFile(systemPrograms, &f, nullptr) || f.programs < 0) return out;
  for (const Entry& e : f.entries) {
    if (isOrvae(e.command)) continue;
    std::string raw(systemPrograms.substr(e.begin, e.commandEnd - e.begin));
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') {
        ++i;
      } else {
        line += raw[i];
      }
    }
    out.push_back("  " + line + "\t\t\t\t    \\n");
  }
  return out;
}

// A command's words, split at blanks (the entries this edits quote nothing).
std::vector<std::string> wordsOf(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && blank(command[i])) ++i;
    const size_t start = i;
    while (i < command.size() && !blank(command[i])) ++i;
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::string orvaeCommand(std::string_view command, std::string_view settingArguments) {
  std::vector<std::string> words = wordsOf(command);
  std::string out = words.empty() ? "orvae" : words[0];
  for (size_t w = 1; w < words.size(); ++w) {
    const std::string& word = words[w];
    std::string name = word.substr(word.compare(0, 2, "--") == 0 ? 2 : word[0] == '-' ? 1 : 0);
    const bool inlineValue = name.find('=') != std::string::npos;
    name = name.substr(0, name.find('='));
    if (word[0] != '-') {
      out += " " + word;
      continue;
    }
    if (name == "no-settings-file") continue;
    bool setting = false, takesValue = false;
    for (const SettingDefinition& d : settingDefinitions) {
      if (d.control == CONTROL_CHECK_BOX) {
        setting = setting || name == d.key || name == std::string("no-") + d.key;
      } else if (name == d.key) {
        setting = takesValue = true;
      }
    }
    for (int a = 0; a < settingAliasCount; ++a) setting = setting || name == settingAliases[a].option;
    if (!setting) {
      out += " " + word;
    } else if (takesValue && !inlineValue) {
      ++w;
    }
  }
  out += ' ';
  out += NO_SETTINGS_FILE;
  if (!settingArguments.empty()) {
    out += ' ';
    out.append(settingArguments);
  }
  return out;
}

bool findOrvaeEntry(std::string_view text, XscreensaverEntry* entry, ValidationMessage* why) {
  *entry = {};
  ParsedFile f;
  if (!parseFile(text, &f, why)) return false;
  for (size_t i = 0; i < f.entries.size(); ++i) {
    if (!isOrvae(f.entries[i].command)) continue;
    entry->found = true;
    entry->enabled = f.entries[i].enabled;
    entry->index = static_cast<int>(i);
    entry->command = f.entries[i].command;
    break;
  }
  return true;
}

bool editXscreensaverText(std::string_view text, bool exists, std::string_view systemPrograms,
                          const XscreensaverChange& change, std::string* out, ValidationMessage* why) {
  ParsedFile f;
  if (!parseFile(text, &f, why)) return false;
  std::vector<Edit> edits;
  int index = -1;
  for (size_t i = 0; i < f.entries.size() && index < 0; ++i) {
    if (isOrvae(f.entries[i].command)) index = static_cast<int>(i);
  }
  std::string head;  // lines a new file, or a new programs line, starts with
  if (!exists) head = "# xscreensaver's settings; Orvae added by orvae-settings.\n";
  const int selected = findResource(f, "selected");
  const int mode = findResource(f, "mode");

  if (index >= 0) {
    const Entry& e = f.entries[index];
    if (change.enable && !e.enabled) edits.push_back({e.dash, 1, ""});
    const std::string command = orvaeCommand(e.command, change.settingArguments);
    if (command != e.command) edits.push_back({e.commandBegin, e.commandEnd - e.commandBegin, command});
  } else {
    // A new entry goes first; whatever "selected:" pointed at moves down one.
    index = 0;
    const std::string command = orvaeCommand(change.program + " --root", change.settingArguments);
    const std::string line = entryLine(command);
    if (f.programs >= 0 && !f.entries.empty()) {
      const Resource& p = f.resources[f.programs];
      const Entry& firstEntry = f.entries[0];
      size_t lineStart = text.rfind('\n', firstEntry.begin);
      lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
      if (lineStart > p.lineBegin) {
        edits.push_back({lineStart, 0, line + "\\\n"});
      } else {
        edits.push_back({firstEntry.begin, 0, line.substr(2) + "\\\n\t\t\t\t"});
      }
    } else if (f.programs >= 0) {
      const Resource& p = f.resources[f.programs];
      const bool needsBlank = text[p.valueBegin - 1] == ':';
      edits.push_back({p.valueBegin, p.end - p.valueBegin, (needsBlank ? "\t\\\n" : "\\\n") + line});
    } else {
      std::vector<std::string> lines = {line};
      for (std::string& s : systemEntries(systemPrograms)) lines.push_back(std::move(s));
      std::string block = "programs:\t\t\t\t\t\t\t\t      \\\n";
      for (size_t i = 0; i < lines.size(); ++i) block += lines[i] + (i + 1 < lines.size() ? "\\\n" : "\n");
      std::string lead = !text.empty() && text.back() != '\n' ? "\n" : "";
      edits.push_back({text.size(), 0, lead + (exists ? "\n" : "") + block});
    }
    if (selected >= 0 && !change.select) {
      const std::string old(valueOf(text, f.resources[selected]));
      char* endOfNumber = nullptr;
      long n = std::strtol(old.c_str(), &endOfNumber, 10);
      if (!old.empty() && *endOfNumber == '\0' && n >= 0 && n < INT_MAX)
        replaceValue(text, f.resources[selected], std::to_string(n + 1), &edits);
    }
  }

  if (change.select) {
    if (mode >= 0) {
      replaceValue(text, f.resources[mode], "one", &edits);
    } else {
      head += "mode:\t\tone\n";
    }
    if (selected >= 0) {
      replaceValue(text, f.resources[selected], std::to_string(index), &edits);
    } else {
      head += "selected:\t" + std::to_string(index) + "\n";
    }
  }
  if (!head.empty()) {
    // Before the programs line when there is one, else at the top.
    size_t at = f.programs >= 0 ? f.resources[f.programs].lineBegin : 0;
    if (f.programs < 0 && exists && !text.empty()) {
      at = text.size();
      std::string lead = text.back() != '\n' ? "\n" : "";
      head = lead + head;
    }
    edits.push_back({at, 0, head});
  }

  std::string result(text);
  // Back to front, so that each offset still holds.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  for (const Edit& e : edits) result.replace(e.at, e.erase, e.insert);
  *out = std::move(result);
  return true;
}

bool readXscreensaverFile(const std::string& path, std::string* text, bool* exists, ValidationMessage* why) {
  text->clear();
  *exists = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    return fail(why, "%s: %s", path.c_str(), std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail(why, "%s is not a regular file", path.c_str());
  if (static_cast<unsigned long long>(st.st_size) > MAX_FILE_BYTES)
    return fail(why, "%s is larger than a mebibyte: not a settings file", path.c_str());
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(why, "%s: %s", path.c_str(), std::strerror(errno));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      close(fd);
      return fail(why, "%s: %s", path.c_str(), std::strerror(e));
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > MAX_FILE_BYTES) {
      close(fd);
      return fail(why, "%s is larger than a mebibyte: not a settings file", path.c_str());
    }
  }
  close(fd);
  *exists = true;
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, ValidationMessage* why) {
  // A new file is as readable as any other the user makes; one that is
  // there keeps its mode.
  const mode_t mask = umask(0);
  umask(mask);
  FileReplacement how;
  how.newFileMode = 0666 & ~mask;
  FileRefusal refusal = FILE_NOT_REFUSED;
  return replaceFileSafely(path.c_str(), text.data(), text.size(), how, &refusal, why);
}

std::string xscreensaverFilePath() {
  const std::string home = homeFolder();
  return home.empty() ? home : home + "/.xscreensaver";
}

bool updateXscreensaverFile(const std::string& path, const SaverSettings& s, const std::string& program, bool add,
                            bool select, bool* changed, ValidationMessage* why, const char* systemFile) {
  *changed = false;
  if (path.empty()) return fail(why, "no home folder is known");
  std::string text;
  bool exists = false;
  if (!readXscreensaverFile(path, &text, &exists, why)) return false;
  XscreensaverEntry entry;
  ValidationMessage problem;
  if (!findOrvaeEntry(text, &entry, &problem)) return fail(why, "%s cannot be read: %s", path.c_str(), problem.text);
  if (!add && !entry.found) return true;
  std::string system;
  bool systemExists = false;
  if (systemFile && !readXscreensaverFile(systemFile, &system, &systemExists, nullptr)) system.clear();
  XscreensaverChange change;
  change.settingArguments = moduleSettingArguments(s);
  change.program = program.empty() ? "orvae" : program;
  change.enable = add;
  change.select = select;
  std::string edited;
  if (!editXscreensaverText(text, exists, system, change, &edited, &problem))
    return fail(why, "%s cannot be read: %s", path.c_str(), problem.text);
  if (exists && edited == text) return true;
  if (!writeFileAtomically(path, edited, why)) return false;
  *changed = true;
  return true;
}

bool xscreensaverRunsOrvae(const std::string& path) {
  std::string text;
  bool exists = false;
  XscreensaverEntry entry;
  if (!readXscreensaverFile(path, &text, &exists, nullptr) || !exists || !findOrvaeEntry(text, &entry, nullptr) ||
      !entry.found || !entry.enabled)
    return false;
  ParsedFile f;
  if (!parseFile(text, &f, nullptr)) return false;
  const int mode = findResource(f, "mode");
  const int selected = findResource(f, "selected");
  return mode >= 0 && selected >= 0 && valueOf(text, f.resources[mode]) == "one" &&
         valueOf(text, f.resources[selected]) == std::to_string(entry.index);
}

std::string entryProgramFor(const std::string& found) {
  if (found.empty()) return "orvae";
  // The daemon hands the line to /bin/sh: a path with a blank, a quote or
  // any other character the shell reads would run something else.
  if (found.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") !=
      std::string::npos)
    return "orvae";
  const std::string module = std::string(ORVAE_SAVER_MODULE_DIR) + "/orvae";
  char* a = realpath(found.c_str(), nullptr);
  char* b = realpath(module.c_str(), nullptr);
  const bool same = a && b && std::strcmp(a, b) == 0;
  std::free(a);
  std::free(b);
  return same ? "orvae" : found;
}

bool entrySettings(const std::string& path, SaverSettings* out) {
  std::string text;
  bool exists = false;
  XscreensaverEntry entry;
  if (!readXscreensaverFile(path, &text, &exists, nullptr) || !exists || !findOrvaeEntry(text, &entry, nullptr) ||
      !entry.found)
    return false;
  std::vector<std::string> words = wordsOf(entry.command);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  clearSettingOverrides();
  X11Options options;
  const bool parsed = parseX11Options(static_cast<int>(argv.size()), argv.data(), &options, nullptr);
  if (parsed && options.noSettingsFile) {
    // The settings without a store: the defaults with the overrides.
    SettingsStore* store = settingsStore();
    const SaverSettings kept = saverSettings;
    setSettingsStore(nullptr);
    loadSettings();
    *out = saverSettings;
    saverSettings = kept;
    setSettingsStore(store);
  }
  clearSettingOverrides();
  return parsed && options.noSettingsFile;
}

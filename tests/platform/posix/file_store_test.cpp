#include "platform/posix/file_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/scene_state.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// The parser

const char* const HEADER = "Windows Registry Editor Version 5.00\n\n";
const char* const KEY = "[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n";

std::string file(const std::string& body) { return std::string(HEADER) + KEY + body; }

// ASCII text as UTF-16LE, with its byte-order mark unless it continues
// other text.
std::string utf16le(const std::string& ascii, bool mark = true) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// What one setting should come out as: missing, or its length and (for 4
// bytes) its value.
struct Expect {
  const char* name;
  uint32_t length;  // 0 with present false: missing
  int32_t value;
  bool present = true;
};

int32_t valueOf(const SettingsFileValue& v) {
  return static_cast<int32_t>(uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 |
                              uint32_t(v.bytes[3]) << 24);
}

int indexOf(const char* name) {
  const SettingDefinition* d = findSetting(name, STORE_NAMES);
  return d ? static_cast<int>(d - settingDefinitions) : -1;
}

struct ParseCase {
  const char* title;
  std::string text;
  bool ok;
  const char* reason;  // part of the reason when not ok
  bool keyPresent;
  std::vector<Expect> values;  // every other setting is missing
};

TEST(SettingsFileParser, Cases) {
  const ParseCase cases[] = {
      {"all eight as dwords",
       file("\"Character Type\"=dword:00000002\n\"Animation Speed\"=dword:00000050\n"
            "\"Character Color\"=dword:00000001\n\"Display BG\"=dword:00000000\n\"Adjust BG\"=dword:00000001\n"
            "\"Display Logo\"=dword:00000000\n\"Cross Fade\"=dword:00000001\n\"BG Speed\"=dword:ffffffff\n"),
       true,
       "",
       true,
       {{"Character Type", 4, 2},
        {"Animation Speed", 4, 0x50},
        {"Character Color", 4, 1},
        {"Display BG", 4, 0},
        {"Adjust BG", 4, 1},
        {"Display Logo", 4, 0},
        {"Cross Fade", 4, 1},
        {"BG Speed", 4, -1}}},
      {"partial", file("\"Animation Speed\"=dword:0000000a\n"), true, "", true, {{"Animation Speed", 4, 10}}},
      {"key without values", file(""), true, "", true, {}},
      {"header only", HEADER, true, "", false, {}},
      {"foreign type of 4 bytes",
       file("\"Animation Speed\"=hex:32,00,00,00\n\"BG Speed\"=hex(b):07,00,00,00\n"),
       true,
       "",
       true,
       {{"Animation Speed", 4, 50}, {"BG Speed", 4, 7}}},
      {"3 and 5 hex bytes",
       file("\"Animation Speed\"=hex:32,00,00\n\"BG Speed\"=hex:07,00,00,00,00\n"),
       true,
       "",
       true,
       {{"Animation Speed", 3, 0}, {"BG Speed", 5, 0}}},
      {"no bytes", file("\"Animation Speed\"=hex:\n"), true, "", true, {{"Animation Speed", 0, 0}}},
      {"string data counts its terminator",
       file("\"Animation Speed\"=\"abc\"\n\"BG Speed\"=\"x\"\n"),
       true,
       "",
       true,
       {{"Animation Speed", 4, 0x00636261}, {"BG Speed", 2, 0}}},
      {"short dword", file("\"Display BG\"=dword:0\n"), true, "", true, {{"Display BG", 4, 0}}},
      {"names ignore case", file("\"character type\"=dword:00000002\n"), true, "", true, {{"Character Type", 4, 2}}},
      {"key name ignores case",
       std::string(HEADER) + "[hkey_current_user\\SOFTWARE\\kestavo\\Orvae SS OpenGL Type]\n\"BG Speed\"=dword:9\n",
       true,
       "",
       true,
       {{"BG Speed", 4, 9}}},
      {"windows line ends and a byte-order mark",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
       "[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\r\n\"BG Speed\"=dword:00000003\r\n",
       true,
       "",
       true,
       {{"BG Speed", 4, 3}}},
      {"continued hex list",
       file("\"Animation Speed\"=hex:32,\\\n  00,00,\\\r\n  00\n\"BG Speed\"=dword:4\n"),
       true,
       "",
       true,
       {{"Animation Speed", 4, 50}, {"BG Speed", 4, 4}}},
      {"the last line about a value wins",
       file("\"BG Speed\"=dword:00000001\n\"BG Speed\"=dword:00000002\n"),
       true,
       "",
       true,
       {{"BG Speed", 4, 2}}},
      {"a deleted value is missing", file("\"BG Speed\"=dword:00000001\n\"BG Speed\"=-\n"), true, "", true, {}},
      {"a deleted key drops its values",
       file("\"BG Speed\"=dword:00000001\n") + "[-HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n",
       true,
       "",
       false,
       {}},
      {"values of other keys are not ours",
       std::string(HEADER) + "[HKEY_CURRENT_USER\\Software\\Other]\n\"BG Speed\"=dword:00000001\n" + KEY +
           "\"Display BG\"=dword:0\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type\\Sub]\n"
           "\"Adjust BG\"=dword:1\n",
       true,
       "",
       true,
       {{"Display BG", 4, 0}}},
      {"comments, defaults and unknown lines are ignored",
       file("; a comment\n@=\"default\"\nsomething else\n\"Unknown\"=dword:5\n\"BG Speed\"=dword:6\n"),
       true,
       "",
       true,
       {{"BG Speed", 4, 6}}},
      {"blanks around the value", file("  \"BG Speed\" = dword:00000006  \n"), true, "", true, {{"BG Speed", 4, 6}}},
      {"malformed dword loses only that value",
       file("\"BG Speed\"=dword:00000001\n\"BG Speed\"=dword:zz\n\"Display BG\"=dword:0\n"),
       false,
       "line 5: a dword",
       true,
       {{"Display BG", 4, 0}}},
      {"dword of 9 digits", file("\"BG Speed\"=dword:000000001\n"), false, "1 to 8 hex digits", true, {}},
      {"bad hex byte", file("\"BG Speed\"=hex:32,zz,00,00\n"), false, "hex byte", true, {}},
      {"trailing comma", file("\"BG Speed\"=hex:32,\n"), false, "hex byte", true, {}},
      {"text after the value",
       file("\"BG Speed\"=dword:00000001 x\n\"Display BG\"=dword:0\n"),
       false,
       "after the value",
       true,
       {{"Display BG", 4, 0}}},
      {"unknown type", file("\"BG Speed\"=qword:1\n"), false, "unknown value type", true, {}},
      {"bad hex type", file("\"BG Speed\"=hex(zz):01\n"), false, "hex(n)", true, {}},
      {"unterminated name",
       file("\"BG Speed=dword:1\n\"Display BG\"=dword:0\n"),
       false,
       "closing quote",
       true,
       {{"Display BG", 4, 0}}},
      {"unterminated string", file("\"BG Speed\"=\"abc\n"), false, "closing quote", true, {}},
      {"missing =", file("\"BG Speed\" dword:1\n"), false, "expected =", true, {}},
      {"unterminated key",
       std::string(HEADER) + "[HKEY_CURRENT_USER\n\"BG Speed\"=dword:1\n",
       false,
       "closing bracket",
       false,
       {}},
      {"value before any key", std::string(HEADER) + "\"BG Speed\"=dword:1\n", false, "outside any key", false, {}},
      {"not a registry export", "hello\nworld\n", false, "not a registry export", false, {}},
      {"empty", "", false, "empty file", false, {}},
      {"older header",
       "REGEDIT4\r\n\r\n" + std::string(KEY) + "\"BG Speed\"=dword:00000007\r\n",
       true,
       "",
       true,
       {{"BG Speed", 4, 7}}},
      {"UTF-16LE as the registry editor exports it",
       utf16le(std::string(HEADER) + KEY + "\"Character Type\"=dword:00000002\r\n\"BG Speed\"=\"ab\"\r\n"),
       true,
       "",
       true,
       {{"Character Type", 4, 2}, {"BG Speed", 3, 0}}},
      {"UTF-16LE with the older header",
       utf16le("REGEDIT4\r\n" + std::string(KEY) + "\"Display BG\"=dword:0\r\n"),
       true,
       "",
       true,
       {{"Display BG", 4, 0}}},
      // A name outside the basic plane (a surrogate pair), an unpaired
      // surrogate and a last odd byte: our values are still read.
      {"UTF-16LE beyond ASCII",
       utf16le(std::string(HEADER) + KEY) + std::string("\"\0\x3D\xD8\x00\xDE\"\0=\0\"\0\x00\xD8\"\0\n\0", 18) +
           utf16le("\"Adjust BG\"=dword:1\n", false) + "\x41",
       true,
       "",
       true,
       {{"Adjust BG", 4, 1}}},
      {"UTF-16LE that is not an export", utf16le("hello\r\n"), false, "not a registry export", false, {}},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0W\0i", 6), false, "big-endian", false, {}},
      {"binary garbage", std::string("\0\x01\x02\xff\n[\n\"", 8), false, "not a registry export", false, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.title);
    SettingsFileContents out;
    ValidationMessage why;
    EXPECT_EQ(parseSettingsFile(c.text.data(), c.text.size(), &out, &why), c.ok) << why.text;
    if (!c.ok) {
      EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
    }
    EXPECT_EQ(out.keyPresent, c.keyPresent);
    bool expected[SETTING_COUNT] = {};
    for (const Expect& e : c.values) {
      int i = indexOf(e.name);
      ASSERT_GE(i, 0) << e.name;
      expected[i] = true;
      EXPECT_TRUE(out.values[i].present) << e.name;
      EXPECT_EQ(out.values[i].length, e.length) << e.name;
      if (e.length == 4) {
        EXPECT_EQ(valueOf(out.values[i]), e.value) << e.name;
      }
    }
    for (int i = 0; i < SETTING_COUNT; ++i) {
      if (!expected[i]) {
        EXPECT_FALSE(out.values[i].present) << settingDefinitions[i].storeName;
      }
    }
  }
}

TEST(SettingsFileParser, NeverReadsPastTheLength) {
  // Every prefix of a valid file, copied so that the sanitizers see a read
  // past its end; one prefix ends on the carriage return of a continuation.
  const std::string text = file("\"Animation Speed\"=hex:32,\\\r\n  00,00,00\n\"BG Speed\"=\"abc\\\"\"\n");
  for (size_t n = 0; n <= text.size(); ++n) {
    std::unique_ptr<char[]> copy(new char[n ? n : 1]);
    std::memcpy(copy.get(), text.data(), n);
    SettingsFileContents out;
    parseSettingsFile(copy.get(), n, &out, nullptr);
  }
  SettingsFileContents out;
  EXPECT_FALSE(parseSettingsFile(nullptr, 10, &out, nullptr));
}

TEST(SettingsFileParser, FormattedFileReadsBack) {
  const StoredValue values[3] = {{"Character Type", 2}, {"BG Speed", -1}, {"Animation Speed", 0x7fffffff}};
  char text[1024];
  size_t n = formatSettingsFile(text, sizeof text, values, 3);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(text, n), file("\"Character Type\"=dword:00000002\n\"BG Speed\"=dword:ffffffff\n"
                                       "\"Animation Speed\"=dword:7fffffff\n") +
                                      "\n");
  SettingsFileContents out;
  ValidationMessage why;
  ASSERT_TRUE(parseSettingsFile(text, n, &out, &why)) << why.text;
  for (const StoredValue& v : values) {
    const SettingsFileValue& got = out.values[indexOf(v.name)];
    EXPECT_TRUE(got.present);
    EXPECT_EQ(valueOf(got), v.value);
  }
  EXPECT_EQ(formatSettingsFile(text, 40, values, 3), 0u);  // too small
}

// A key exported by the registry editor (Wine's regedit /e of
// HKCU\Software\Kestavo): UTF-16LE with its mark, CRLF, values in name
// order, a continued hex list and names beyond ASCII in a sibling key that
// also holds a "Character Type".
std::string exportFixture() {
  const fs::path at = fs::path(__FILE__).parent_path() / "fixtures" / "kestavo_export.reg";
  std::ifstream in(at, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsFileParser, ReadsARegistryEditorExport) {
  const std::string text = exportFixture();
  ASSERT_GT(text.size(), 2u) << "fixture missing";
  ASSERT_EQ(text.substr(0, 2), "\xFF\xFE");
  SettingsFileContents out;
  ValidationMessage why;
  ASSERT_TRUE(parseSettingsFile(text.data(), text.size(), &out, &why)) << why.text;
  EXPECT_TRUE(out.keyPresent);
  const int32_t expected[SETTING_COUNT] = {2, 80, 1, 1, 0, 0, 1, 10};
  for (int i = 0; i < SETTING_COUNT; ++i) {
    SCOPED_TRACE(settingDefinitions[i].storeName);
    EXPECT_TRUE(out.values[i].present);
    EXPECT_EQ(out.values[i].length, 4u);
    EXPECT_EQ(valueOf(out.values[i]), expected[i]);
  }
}

// ---------------------------------------------------------------------------
// The store, over a private configuration folder

class Environment {
 public:
  explicit Environment(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    if (v) saved_ = v;
  }
  ~Environment() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  void set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvae-file-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    config = root / "config";
    xdg.set(config.c_str());
    home.set(root.c_str());
    path = config / "Kestavo" / "Orvae SS OpenGL Type.reg";
    clearSettingOverrides();
  }
  void TearDown() override {
    setSettingsStore(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  void writeFile(const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string readFile() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  Environment xdg{"XDG_CONFIG_HOME"};
  Environment home{"HOME"};
  fs::path root, config, path;
};

TEST_F(FileStoreTest, PathFollowsTheEnvironment) {
  struct Case {
    const char* xdg;
    std::string expected;
  };
  const std::string viaHome = (root / ".config/Kestavo/Orvae SS OpenGL Type.reg").string();
  const Case cases[] = {
      {"/somewhere/cfg", "/somewhere/cfg/Kestavo/Orvae SS OpenGL Type.reg"},
      {nullptr, viaHome},
      {"", viaHome},
      {"relative/cfg", viaHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    xdg.set(c.xdg);
    char out[4096];
    ASSERT_TRUE(settingsFilePath(out, sizeof out));
    EXPECT_EQ(std::string(out), c.expected);
    EXPECT_EQ(std::string(FileSettingsStore().path()), c.expected);
  }
  // Without HOME the password database names the home folder.
  xdg.set(nullptr);
  home.set("");
  char out[4096];
  if (settingsFilePath(out, sizeof out)) {
    EXPECT_EQ(out[0], '/');
    EXPECT_NE(std::string(out).find("/.config/Kestavo/Orvae SS OpenGL Type.reg"), std::string::npos);
  }
  char tiny[8];
  xdg.set("/somewhere");
  EXPECT_FALSE(settingsFilePath(tiny, sizeof tiny));
}

TEST_F(FileStoreTest, NoFileGivesDefaults) {
  FileSettingsStore store;
  EXPECT_FALSE(store.openKey());
  resetSettings();
  const SaverSettings defaults = saverSettings;
  std::memset(&saverSettings, 0x5a, sizeof saverSettings);
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(std::memcmp(&saverSettings, &defaults, sizeof defaults), 0);
  EXPECT_FALSE(fs::exists(path));  // reading creates nothing
}

TEST_F(FileStoreTest, SaveCreatesPrivateFoldersAndLoadReadsItBack) {
  FileSettingsStore store;
  setSettingsStore(&store);
  saverSettings = {2, 64, 1, 0, 1, 0, 1, 99};
  saveSettings();
  ASSERT_TRUE(fs::exists(path));
  for (const fs::path& folder : {config, config / "Kestavo"}) {
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_EQ(readFile(), file("\"Character Type\"=dword:00000002\n\"Animation Speed\"=dword:00000040\n"
                             "\"Character Color\"=dword:00000001\n\"Display BG\"=dword:00000000\n"
                             "\"Adjust BG\"=dword:00000001\n\"Display Logo\"=dword:00000000\n"
                             "\"Cross Fade\"=dword:00000001\n\"BG Speed\"=dword:00000063\n") +
                            "\n");
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(config / "Kestavo")) entries += e.exists();
  EXPECT_EQ(entries, 1);

  const SaverSettings saved = saverSettings;
  saverSettings = SaverSettings{};
  FileSettingsStore other;
  setSettingsStore(&other);
  loadSettings();
  EXPECT_EQ(std::memcmp(&saverSettings, &saved, sizeof saved), 0);
}

TEST_F(FileStoreTest, ExistingFoldersKeepTheirMode) {
  fs::create_directories(config);
  chmod(config.c_str(), 0755);
  FileSettingsStore store;
  const StoredValue v = {"BG Speed", 3};
  ASSERT_TRUE(store.writeValues(&v, 1));
  struct stat st;
  ASSERT_EQ(stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(FileStoreTest, SaveFailsCleanlyWhereNoFolderCanBeMade) {
  fs::create_directories(root);
  std::ofstream(root / "blocker") << "a file";
  FileSettingsStore store((root / "blocker" / "Kestavo" / "x.reg").c_str());
  const StoredValue v = {"BG Speed", 3};
  EXPECT_FALSE(store.writeValues(&v, 1));
  EXPECT_FALSE(store.openKey());
  FileSettingsStore nowhere("");
  EXPECT_FALSE(nowhere.writeValues(&v, 1));
  EXPECT_FALSE(nowhere.openKey());
}

TEST_F(FileStoreTest, ForeignAndOddValues) {
  writeFile(
      file("\"Character Type\"=hex:02,00,00,00\n\"Animation Speed\"=hex:32,00,00\n"
           "\"BG Speed\"=hex:07,00,00,00,00\n\"Display Logo\"=dword:00000000\n"));
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(saverSettings.characterType, 2);
  EXPECT_EQ(saverSettings.animationSpeed, 50);  // 3 bytes: default
  EXPECT_EQ(saverSettings.bgSpeed, 25);         // 5 bytes: default
  EXPECT_EQ(saverSettings.displayLogo, 0);
  EXPECT_EQ(saverSettings.displayBG, 1);  // missing: default
  EXPECT_STREQ(store.problem(), "");
}

TEST_F(FileStoreTest, GarbageGivesDefaultsAndIsNotOverwritten) {
  const std::string garbage = "\x01\x02 not a settings file \xff\n\"Character Type\"=dword:2\n";
  writeFile(garbage);
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(saverSettings.characterType, 1);
  EXPECT_NE(std::string(store.problem()).find("not a registry export"), std::string::npos) << store.problem();
  loadSettings();
  applySettings();
  EXPECT_EQ(readFile(), garbage);
}

TEST_F(FileStoreTest, OversizedFileIsNotRead) {
  writeFile(file("\"Character Type\"=dword:2\n") + std::string(SETTINGS_FILE_MAX_SIZE, ';'));
  FileSettingsStore store;
  EXPECT_FALSE(store.openKey());
  EXPECT_NE(std::string(store.problem()).find("larger than"), std::string::npos) << store.problem();
}

// Loads the settings on another thread and says whether that came back. An
// open that waits on a FIFO would wait forever; a writer opened afterwards
// lets it go, so that the test ends either way.
bool loadsWithoutBlocking(const fs::path& path) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    loadSettings();
    done = true;
  });
  for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool returned = done;
  while (!done) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  return returned;
}

bool makeSocket(const fs::path& at) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (at.native().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, at.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);  // the socket file stays
  return ok;
}

TEST_F(FileStoreTest, OnlyRegularFilesOfASaneSizeAreRead) {
  const std::string text = file("\"Character Type\"=dword:00000002\n");
  // Pads the settings with comment lines to exactly n bytes.
  auto padded = [&](size_t n) { return text + std::string(n - text.size() - 1, ';') + "\n"; };
  struct Kind {
    const char* title;
    std::function<bool(const fs::path& at, const fs::path& elsewhere)> make;
    bool read;
    const char* reason;  // part of the store's problem; "" for none
  };
  auto write = [](const fs::path& at, const std::string& t) { return bool(std::ofstream(at, std::ios::binary) << t); };
  const Kind kinds[] = {
      {"a regular file", [&](auto& at, auto&) { return write(at, text); }, true, ""},
      {"a symbolic link to a regular file",
       [&](auto& at, auto& elsewhere) { return write(elsewhere, text) && symlink(elsewhere.c_str(), at.c_str()) == 0; },
       true, ""},
      {"a file of exactly the limit", [&](auto& at, auto&) { return write(at, padded(SETTINGS_FILE_MAX_SIZE)); }, true,
       ""},
      {"a file one byte over the limit", [&](auto& at, auto&) { return write(at, padded(SETTINGS_FILE_MAX_SIZE + 1)); },
       false, "larger than"},
      {"a sparse file of 4 GiB",
       [&](auto& at, auto&) { return write(at, text) && truncate(at.c_str(), 4LL << 30) == 0; }, false, "larger than"},
      {"a FIFO", [](auto& at, auto&) { return mkfifo(at.c_str(), 0600) == 0; }, false, "not a regular file"},
      {"a symbolic link to a FIFO",
       [](auto& at, auto& elsewhere) {
         return mkfifo(elsewhere.c_str(), 0600) == 0 && symlink(elsewhere.c_str(), at.c_str()) == 0;
       },
       false, "not a regular file"},
      {"a folder", [](auto& at, auto&) { return fs::create_directory(at); }, false, "not a regular file"},
      {"a socket", [](auto& at, auto&) { return makeSocket(at); }, false, "not a regular file"},
      {"a device", [](auto& at, auto&) { return symlink("/dev/zero", at.c_str()) == 0; }, false, "not a regular file"},
      {"a dangling symbolic link",
       [](auto& at, auto& elsewhere) { return symlink(elsewhere.c_str(), at.c_str()) == 0; }, false, ""},
      {"a loop of symbolic links",
       [](auto& at, auto& elsewhere) {
         return symlink(elsewhere.c_str(), at.c_str()) == 0 && symlink(at.c_str(), elsewhere.c_str()) == 0;
       },
       false, ""},
  };
  const fs::path elsewhere = root / "elsewhere";
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.title);
    fs::remove_all(path.parent_path());
    fs::remove_all(elsewhere);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(k.make(path, elsewhere)) << std::strerror(errno);
    FileSettingsStore store;
    setSettingsStore(&store);
    saverSettings = SaverSettings{};
    ASSERT_TRUE(loadsWithoutBlocking(path)) << "blocked";
    EXPECT_EQ(saverSettings.characterType, k.read ? 2 : 1);
    EXPECT_NE(std::string(store.problem()).find(k.reason), std::string::npos) << store.problem();
    if (!k.reason[0]) {
      EXPECT_STREQ(store.problem(), "");
    }
    // Nothing about the path was changed by reading it.
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    setSettingsStore(nullptr);
  }
}

TEST_F(FileStoreTest, SavingKeepsALinkAndReplacesWhatIsNoFile) {
  const StoredValue v = {"BG Speed", 7};
  const fs::path elsewhere = root / "dotfiles" / "orvae.reg";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << file("\"BG Speed\"=dword:1\n");
  fs::create_directories(path.parent_path());
  fs::create_symlink(elsewhere, path);
  FileSettingsStore store;
  ASSERT_TRUE(store.writeValues(&v, 1));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(readFile(), file("\"BG Speed\"=dword:00000007\n") + "\n");
  // Saved over a FIFO, the settings file is a file again.
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ASSERT_TRUE(store.writeValues(&v, 1));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  // A folder is left alone.
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_FALSE(store.writeValues(&v, 1));
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FileStoreTest, FileReplacedMidRunByAFifo) {
  writeFile(file("\"BG Speed\"=dword:00000005\n"));
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 5);
  const fs::path fifo = root / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::rename(fifo, path);
  for (int tick = 0; tick < 3; ++tick) {
    ASSERT_TRUE(loadsWithoutBlocking(path)) << "blocked at tick " << tick;
    EXPECT_EQ(saverSettings.bgSpeed, 25);
  }
  fs::remove(path);
  writeFile(file("\"BG Speed\"=dword:00000006\n"));
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 6);
}

TEST_F(FileStoreTest, UnreadableFileIsNoFile) {
  if (geteuid() == 0) GTEST_SKIP() << "every file is readable to root";
  writeFile(file("\"BG Speed\"=dword:00000005\n"));
  chmod(path.c_str(), 0);
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 25);
  EXPECT_NE(std::string(store.problem()).find("cannot open"), std::string::npos) << store.problem();
  chmod(path.c_str(), 0600);
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 5);
}

TEST_F(FileStoreTest, AnExportReadThroughTheStoreStartsTheGirl) {
  writeFile(exportFixture());
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  applySettings();
  EXPECT_STREQ(store.problem(), "");
  EXPECT_EQ(sceneState.settings.characterType, CHARACTER_GIRL);
  EXPECT_EQ(saverSettings.animationSpeed, 80);
  EXPECT_EQ(saverSettings.bgSpeed, 10);
}

TEST_F(FileStoreTest, UnchangedFileIsNotParsedAgain) {
  writeFile(file("\"BG Speed\"=dword:00000005\n"));
  FileSettingsStore store;
  setSettingsStore(&store);
  for (int i = 0; i < 20; ++i) loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 5);
  EXPECT_EQ(store.parseCount(), 1);
}

TEST_F(FileStoreTest, SavedChangeShowsAtTheNextRead) {
  FileSettingsStore reader, writer;
  setSettingsStore(&reader);
  for (int32_t speed : {10, 11, 12, 13}) {
    const StoredValue v = {"Animation Speed", speed};
    ASSERT_TRUE(writer.writeValues(&v, 1));
    loadSettings();
    EXPECT_EQ(saverSettings.animationSpeed, speed);
  }
  EXPECT_EQ(reader.parseCount(), 4);
  // Removing the file brings the defaults back.
  fs::remove(path);
  loadSettings();
  EXPECT_EQ(saverSettings.animationSpeed, 50);
}

TEST_F(FileStoreTest, InPlaceEditOfTheSameSizeIsSeen) {
  writeFile(file("\"BG Speed\"=dword:00000005\n"));
  FileSettingsStore store;
  setSettingsStore(&store);
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 5);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string text = file("\"BG Speed\"=dword:00000006\n");
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // A coarse file system clock could give the same time: set one apart.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  loadSettings();
  EXPECT_EQ(saverSettings.bgSpeed, 6);
}

TEST_F(FileStoreTest, ConcurrentSavesNeverShowHalfAFile) {
  // Two whole records; any mixture or a missing value would be a torn read.
  const StoredValue a[SETTING_COUNT] = {{"Character Type", 1}, {"Animation Speed", 11}, {"Character Color", 1},
                                        {"Display BG", 1},     {"Adjust BG", 1},        {"Display Logo", 1},
                                        {"Cross Fade", 1},     {"BG Speed", 11}};
  const StoredValue b[SETTING_COUNT] = {{"Character Type", 2}, {"Animation Speed", 22}, {"Character Color", 0},
                                        {"Display BG", 0},     {"Adjust BG", 0},        {"Display Logo", 0},
                                        {"Cross Fade", 0},     {"BG Speed", 22}};
  FileSettingsStore first;
  ASSERT_TRUE(first.writeValues(a, SETTING_COUNT));

  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::thread writer([&] {
    FileSettingsStore w;
    for (int i = 0; i < 300; ++i) {
      if (!w.writeValues(i % 2 ? a : b, SETTING_COUNT)) break;
      saves.fetch_add(1);
    }
    done = true;
  });
  FileSettingsStore reader;
  int reads = 0, torn = 0, sawA = 0, sawB = 0;
  while (!done || reads < 50) {
    ++reads;
    bool open = reader.openKey();
    int matchA = 0, matchB = 0;
    for (int i = 0; open && i < SETTING_COUNT; ++i) {
      int32_t v = 0;
      uint32_t length = 0;
      if (!reader.readValue(a[i].name, &v, &length) || length != 4) continue;
      matchA += v == a[i].value;
      matchB += v == b[i].value;
    }
    if (matchA == SETTING_COUNT)
      ++sawA;
    else if (matchB == SETTING_COUNT)
      ++sawB;
    else
      ++torn;
    reader.closeKey();
  }
  writer.join();
  EXPECT_EQ(saves.load(), 300);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(sawA + sawB, 0);
}

// ---------------------------------------------------------------------------
// Saving over what is there: modes, owners, killed saves

// Everything in the folder but the settings file itself.
std::vector<std::string> strays(const fs::path& folder, const fs::path& keep) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path() != keep) found.push_back(e.path().filename().string());
  return found;
}

mode_t modeOf(const fs::path& p) {
  struct stat st = {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(FileStoreTest, SavingKeepsTheFilesMode) {
  const StoredValue v = {"BG Speed", 9};
  const fs::path elsewhere = root / "dotfiles" / "orvae.reg";
  struct Case {
    const char* what;
    mode_t before;  // 0: no file yet
    bool throughLink;
    mode_t after;
  };
  const Case cases[] = {
      {"a new file is private", 0, false, 0600},           {"a file readable by all", 0644, false, 0644},
      {"a file shared with the group", 0640, false, 0640}, {"a private file", 0600, false, 0600},
      {"the file a link points to", 0644, true, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(config, ignored);
    fs::remove_all(elsewhere.parent_path(), ignored);
    const fs::path real = c.throughLink ? elsewhere : path;
    if (c.before) {
      fs::create_directories(real.parent_path());
      std::ofstream(real) << file("\"BG Speed\"=dword:1\n");
      ASSERT_EQ(chmod(real.c_str(), c.before), 0);
      if (c.throughLink) {
        fs::create_directories(path.parent_path());
        fs::create_symlink(elsewhere, path);
      }
    }
    FileSettingsStore store;
    ASSERT_TRUE(store.writeValues(&v, 1)) << store.saveProblem();
    EXPECT_EQ(modeOf(real), c.after);
    EXPECT_EQ(fs::is_symlink(path), c.throughLink);
    EXPECT_EQ(readFile(), file("\"BG Speed\"=dword:00000009\n") + "\n");
    EXPECT_STREQ(store.saveProblem(), "");
  }
}

// As root, another user's file, link or folder at the settings path.
TEST_F(FileStoreTest, AnotherUsersFileOrLinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
  const uid_t other = 65534;
  const StoredValue v = {"BG Speed", 9};
  const std::string old = file("\"BG Speed\"=dword:00000001\n");
  const fs::path secret = root / "root-only";
  struct Case {
    const char* what;
    std::function<void()> make;
    FileSettingsStore::SaveRefusal refusal;
    const char* says;
    fs::path unchanged;
  };
  const Case cases[] = {
      {"the user's own file",
       [&] {
         writeFile(old);
         ASSERT_EQ(chown(path.c_str(), other, other), 0);
       },
       FileSettingsStore::SAVE_REFUSED_FILE_OWNER, "belongs to another user (uid 65534): not replaced", path},
      {"a link the user planted to a root-only file",
       [&] {
         std::ofstream(secret) << old;
         chmod(secret.c_str(), 0600);
         fs::create_directories(path.parent_path());
         fs::create_symlink(secret, path);
         ASSERT_EQ(lchown(path.c_str(), other, other), 0);
       },
       FileSettingsStore::SAVE_REFUSED_LINK_OWNER, "is a link owned by another user (uid 65534): not followed", secret},
      {"our link to the user's file",
       [&] {
         std::ofstream(secret) << old;
         ASSERT_EQ(chown(secret.c_str(), other, other), 0);
         fs::create_directories(path.parent_path());
         fs::create_symlink(secret, path);
       },
       FileSettingsStore::SAVE_REFUSED_FILE_OWNER, "belongs to another user (uid 65534): not replaced", secret},
      {"the user's configuration folder, with no folder of ours in it yet",
       [&] {
         fs::create_directories(config);
         ASSERT_EQ(chown(config.c_str(), other, other), 0);
       },
       FileSettingsStore::SAVE_REFUSED_FOLDER_OWNER,
       "belongs to another user (uid 65534): no file made in it",
       {}},
      {"the user's folder with no file yet",
       [&] {
         fs::create_directories(path.parent_path());
         ASSERT_EQ(chown(path.parent_path().c_str(), other, other), 0);
       },
       FileSettingsStore::SAVE_REFUSED_FOLDER_OWNER,
       "belongs to another user (uid 65534): no file made in it",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(config, ignored);
    fs::remove(secret, ignored);
    c.make();
    struct stat before = {};
    if (!c.unchanged.empty()) stat(c.unchanged.c_str(), &before);
    const bool folderBefore = fs::exists(path.parent_path());
    FileSettingsStore store;
    errno = 0;
    EXPECT_FALSE(store.writeValues(&v, 1));
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(store.saveRefusal(), c.refusal);
    EXPECT_NE(std::string(store.saveProblem()).find(c.says), std::string::npos) << store.saveProblem();
    if (!c.unchanged.empty()) {
      std::ifstream in(c.unchanged);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_EQ(text.str(), old);
      struct stat st;
      ASSERT_EQ(stat(c.unchanged.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, before.st_uid);
      EXPECT_EQ(st.st_ino, before.st_ino) << "replaced";
    }
    // A refused save makes no folder either.
    EXPECT_EQ(fs::exists(path.parent_path()), folderBefore);
    if (folderBefore) {
      EXPECT_TRUE(strays(path.parent_path(), path).empty());
    }
  }
}

TEST_F(FileStoreTest, NoHomeSaysSo) {
  FileSettingsStore nowhere("");
  const StoredValue v = {"BG Speed", 3};
  EXPECT_FALSE(nowhere.writeValues(&v, 1));
  EXPECT_NE(std::string(nowhere.saveProblem()).find("no home folder"), std::string::npos) << nowhere.saveProblem();
}

// A path as long as a path may be: the temporary beside the file must fit
// as well as the file does.
TEST_F(FileStoreTest, SavesAtAPathOfTheLongestLength) {
  const std::string tail = "/Kestavo/Orvae SS OpenGL Type.reg";
  std::string folder = config.string();
  const size_t longest = PATH_MAX - 1;
  while (folder.size() + tail.size() < longest) {
    const size_t room = longest - tail.size() - folder.size() - 1;
    folder += '/';
    folder.append(room < 200 ? room : 200, 'd');
  }
  ASSERT_EQ(folder.size() + tail.size(), longest);
  xdg.set(folder.c_str());
  FileSettingsStore store;
  ASSERT_EQ(std::strlen(store.path()), longest);
  const StoredValue v = {"BG Speed", 4};
  EXPECT_TRUE(store.writeValues(&v, 1)) << store.saveProblem();
  EXPECT_TRUE(store.openKey());
  int32_t value = 0;
  uint32_t length = 0;
  EXPECT_TRUE(store.readValue("BG Speed", &value, &length));
  EXPECT_EQ(value, 4);
}

// What killed saves leave, and what the next save does with it.
TEST_F(FileStoreTest, TemporariesOfKilledSavesDoNotStay) {
  const StoredValue v = {"BG Speed", 5};
  FileSettingsStore store;
  ASSERT_TRUE(store.writeValues(&v, 1));
  const fs::path folder = path.parent_path();
  auto plant = [&](const std::string& name) {
    std::ofstream(folder / name) << "half a file";
    return folder / name;
  };
  // Named as a save names its temporary (no longer than the file's own
  // name), left by one that was killed.
  const fs::path stale = plant(".Orvae SS OpenGL .Ab12Cd");
  // And as earlier versions named theirs.
  const fs::path older = plant(".Orvae SS OpenGL Type.reg.Xy98Zw");
  // One a live save still holds, and files that only look alike.
  const fs::path held = plant(".Orvae SS OpenGL .Ef34Gh");
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const fs::path longer = plant(".Orvae SS OpenGL .Ab12Cd7");
  const fs::path other = plant("notes.txt");
  ASSERT_TRUE(store.writeValues(&v, 1));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(longer));
  EXPECT_TRUE(fs::exists(other));
  close(holder);
  ASSERT_TRUE(store.writeValues(&v, 1));
  EXPECT_FALSE(fs::exists(held));
}

// Saves killed at random moments, as by a user ending the settings window:
// what stays is a whole old or new file and nothing else once one more save
// has been made. ORVAE_KILLED_SAVES sets the number (the benchmark script
// runs hundreds).
TEST_F(FileStoreTest, SavesKilledMidWayLeaveNoTemporary) {
  const char* wanted = std::getenv("ORVAE_KILLED_SAVES");
  const int kills = wanted ? std::atoi(wanted) : 30;
  const StoredValue a[] = {{"Character Type", 1}, {"BG Speed", 11}};
  const StoredValue b[] = {{"Character Type", 2}, {"BG Speed", 22}};
  {
    FileSettingsStore first;
    ASSERT_TRUE(first.writeValues(a, 2));
  }
  int leftBeforeNextSave = 0;
  for (int i = 0; i < kills; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileSettingsStore store;
      for (int n = 0;; ++n) store.writeValues(n % 2 ? a : b, 2);
    }
    // Into a save at a different moment each time.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 7919) % 4000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    leftBeforeNextSave += static_cast<int>(strays(path.parent_path(), path).size());
    FileSettingsStore reader;
    ASSERT_TRUE(reader.openKey()) << "after kill " << i << ": " << reader.problem();
    int32_t type = 0, speed = 0;
    uint32_t length = 0;
    ASSERT_TRUE(reader.readValue("Character Type", &type, &length));
    ASSERT_TRUE(reader.readValue("BG Speed", &speed, &length));
    EXPECT_TRUE((type == 1 && speed == 11) || (type == 2 && speed == 22)) << type << " " << speed;
  }
  FileSettingsStore last;
  ASSERT_TRUE(last.writeValues(a, 2));
  EXPECT_EQ(strays(path.parent_path(), path), std::vector<std::string>{});
  std::printf("%d kills: %d temporaries seen before the next save\n", kills, leftBeforeNextSave);
}

}  // namespace

// Settings files the window cannot read or write: it opens with the
// defaults where a value cannot be read and says so in one line; a failed
// save says so and leaves the old file as it was.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "gtk_window_fixture.h"

namespace {

namespace fs = std::filesystem;

const SaverSettings DEFAULTS = {1, 50, 0, 1, 0, 1, 0, 25};

using BadFiles = SettingsWindowTest;

void expectOneLine(const std::string& message) {
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST_F(BadFiles, UnreadableFilesOpenWithTheDefaultsAndSaySo) {
  const std::string header =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n";
  const struct {
    const char* name;
    std::string text;  // empty: a folder in the file's place
    SaverSettings shown;
    const char* mentions;  // a part of the message
  } cases[] = {
      {"garbage",
       "\x7f"
       "ELF\x01\x02 not settings at all\n",
       DEFAULTS, "not a registry export"},
      {"empty", " ", DEFAULTS, "empty file"},
      // UTF-16 is read, but three letters are no export.
      {"UTF-16", std::string("\xff\xfeW\0i\0n\0", 8), DEFAULTS, "not a registry export"},
      {"a folder in its place", "", DEFAULTS, "not a regular file"},
      // The readable values count; the malformed line takes its default.
      {"one malformed line",
       header + "\"Animation Speed\"=dword:0000000a\n\"BG Speed\"=dword:zz\n\"Character Type\"=dword:2\n",
       {2, 10, 0, 1, 0, 1, 0, 25},
       "line 5"},
      {"a value of two bytes",
       header + "\"Animation Speed\"=hex:0a,00\n\"Display BG\"=dword:0\n",
       {1, 50, 0, 0, 0, 1, 0, 25},
       "\"Animation Speed\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path.parent_path());
    if (c.text.empty()) {
      fs::create_directories(path);
    } else {
      writeText(c.text);
    }
    // A new store: what an earlier case cached does not count.
    file = std::make_unique<FileSettingsStore>(path.c_str());
    open();
    expectShown(c.shown);
    const std::string message = settingsMessage(window.get());
    expectOneLine(message);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_EQ(window->messageKind, MESSAGE_READ_PROBLEM);
    EXPECT_TRUE(gtk_widget_get_visible(window->messageBar));
    clickButton(DIALOG_CANCEL);
    closeSettingsWindow(window.get());
  }
}

// Where OK cannot write: the window stays open and says why in one line;
// what was there before is untouched. Then Cancel still closes it.
class FailedSaves : public SettingsWindowTest {
 protected:
  void TearDown() override {
    if (!mounted.empty()) umount(mounted.c_str());
    SettingsWindowTest::TearDown();
  }
  void expectSaveFails(const char* reason) {
    open();
    clickCheck(WHITE);
    dragSlider(SPEED, 77);
    clickButton(DIALOG_OK);
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(window->messageKind, MESSAGE_SAVE_FAILED);
    const std::string message = settingsMessage(window.get());
    expectOneLine(message);
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    // The edits are still on show, to be tried again or given up.
    EXPECT_TRUE(checkShown(WHITE));
    EXPECT_EQ(scaleShown(SPEED), 77);
    clickButton(DIALOG_CANCEL);
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(window->result, DIALOG_RESULT_CANCEL);
  }
  std::string mounted;
};

TEST_F(FailedSaves, AFolderInTheFilesPlace) {
  fs::create_directories(path / "inside");
  expectSaveFails("Is a directory");
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  // No temporary file is left beside it.
  int entries = 0;
  for (auto& e : fs::directory_iterator(path.parent_path())) entries += e.path() != path;
  EXPECT_EQ(entries, 0);
}

TEST_F(FailedSaves, APathUnderAFileThatIsNoFolder) {
  // "Kestavo" is a file, so the settings folder cannot be made.
  fs::create_directories(path.parent_path().parent_path());
  std::ofstream(path.parent_path(), std::ios::binary) << "a file, not a folder";
  expectSaveFails((path.parent_path().string() + " is not a folder").c_str());
  std::ifstream in(path.parent_path(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a file, not a folder");
}

// A folder the user may not write to. Root writes anywhere, so as root the
// folder is made read-only by a read-only bind mount of it onto itself, in
// the tests' own mount table.
TEST_F(FailedSaves, AFolderWithoutWriteAccess) {
  writeSettings({2, 10, 0, 1, 1, 1, 1, 10});
  const std::string before = fileText();
  const fs::path folder = path.parent_path();
  const char* reason = "Permission denied";
  if (geteuid() == 0) {
    if (!privateMountsReady) GTEST_SKIP() << "no mount table of our own to make a read-only folder in";
    ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    mounted = folder;
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    reason = "Read-only file system";
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  expectSaveFails(reason);
  EXPECT_EQ(fileText(), before);
  if (geteuid() != 0) fs::permissions(folder, fs::perms::owner_all);
}

// Another user's file, as when root runs the window with that user's HOME:
// refused, and the file stays the user's, as it was.
TEST_F(FailedSaves, AnotherUsersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  writeSettings({2, 10, 0, 1, 1, 1, 1, 10});
  const std::string before = fileText();
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  expectSaveFails("it belongs to another user");
  EXPECT_EQ(fileText(), before);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(FailedSaves, NoHomeFolderNamesNoPath) {
  file = std::make_unique<FileSettingsStore>("");
  expectSaveFails("No home folder is known");
  EXPECT_EQ(settingsMessage(window.get()).find(" to :"), std::string::npos) << settingsMessage(window.get());
}

// Messages about paths no screen is wide enough for, and paths that are not
// UTF-8: the window keeps a size that fits on a 1080-pixel screen, and the
// bytes that are not text show escaped, without a warning from Pango.
int pangoWarnings = 0;
void countWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++pangoWarnings; }

TEST_F(FailedSaves, MessagesAboutOddPathsFitAndShowEscaped) {
  const guint handler = g_log_set_handler(
      "Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), countWarning, nullptr);
  std::string longest = root.string();
  const std::string tail = "/Kestavo/Orvae SS OpenGL Type.reg";
  while (longest.size() + tail.size() < PATH_MAX - 1) {
    const size_t room = PATH_MAX - 1 - tail.size() - longest.size() - 1;
    longest += '/';
    longest.append(room < 60 ? room : 60, 'n');
  }
  struct Case {
    const char* what;
    fs::path file;
    const char* shows;
  };
  const Case cases[] = {
      {"a path of the longest length", longest + tail, "\u2026"},
      {"a folder named in Latin-1", root / "caf\xe9" / "Kestavo" / "Orvae SS OpenGL Type.reg", "caf\\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pangoWarnings = 0;
    fs::create_directories(c.file);  // a folder in the file's place
    file = std::make_unique<FileSettingsStore>(c.file.c_str());
    expectSaveFails(c.shows);
    open();
    // What could not be read: the reason is not cut off by the path.
    EXPECT_NE(settingsMessage(window.get()).find("is not a regular file"), std::string::npos)
        << settingsMessage(window.get());
    clickButton(DIALOG_OK);
    const std::string message = settingsMessage(window.get());
    EXPECT_TRUE(g_utf8_validate(message.c_str(), -1, nullptr)) << message;
    GtkRequisition natural;
    gtk_widget_get_preferred_size(window->window, nullptr, &natural);
    EXPECT_LE(natural.height, 1000) << message;
    EXPECT_LE(natural.width, 1900) << message;
    pump();
    EXPECT_EQ(pangoWarnings, 0);
    clickButton(DIALOG_CANCEL);
    closeSettingsWindow(window.get());
    std::error_code ignored;
    fs::remove_all(c.file.parent_path(), ignored);
  }
  g_log_remove_handler("Pango", handler);
}

}  // namespace

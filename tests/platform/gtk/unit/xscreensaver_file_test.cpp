// Orvae in ~/.xscreensaver: what an edit makes of the files users have
// (none, the one xscreensaver-settings writes, hand-edited ones, one with
// Orvae disabled), that nothing else in them changes, that a second run
// changes nothing, and that a file it cannot read safely is refused.
#include "platform/gtk/xscreensaver_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "shell/settings.h"

namespace {

// The shape of what xscreensaver-settings writes: tabs, the list one entry
// a line, the last followed by an empty line that ends it.
const char* const DAEMON_FILE =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for nobody on Sun Jan  3 03:26:29 2027.\n"
    "\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "selected:\t-1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:  10\n";

// A system-wide list, as the app-defaults file has it.
const char* const SYSTEM_FILE =
    "! The installed modes.\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
    "*errorFont:  sans-serif bold 18\n";

const char* const NEW_ENTRY = "  GL: \t\t\t\torvae --root --no-settings-file --character girl\t\t\t\t    \\n\\\n";

std::string edited(const std::string& text, bool exists, bool select, const std::string& arguments = "--character girl",
                   ValidationMessage* why = nullptr) {
  XscreensaverChange change;
  change.settingArguments = arguments;
  change.select = select;
  std::string out = "(untouched)";
  ValidationMessage local;
  if (!editXscreensaverText(text, exists, SYSTEM_FILE, change, &out, why ? why : &local)) return "(refused)";
  return out;
}

struct EditCase {
  const char* name;
  std::string before;
  bool exists;
  bool select;
  std::string after;
};

std::string daemonFileWith(const std::string& mode, const std::string& selected, const std::string& entry) {
  std::string s = DAEMON_FILE;
  s.replace(s.find("mode:\t\trandom"), 13, "mode:\t\t" + mode);
  s.replace(s.find("selected:\t-1"), 12, "selected:\t" + selected);
  s.insert(s.find("\t\t\t\tmaze"), entry);
  return s;
}

const EditCase EDIT_CASES[] = {
    {"no file: a new one with Orvae ahead of the system's list", "", false, false,
     "# xscreensaver's settings; Orvae added by orvae-settings.\n"
     "programs:\t\t\t\t\t\t\t\t      \\\n" +
         std::string(NEW_ENTRY) +
         "  maze --root\t\t\t\t    \\n\\\n"
         "  GL: \t\t\t\tsuperquadrics --root\t\t\t\t    \\n\n"},
    {"no file, chosen: mode one on the first entry", "", false, true,
     "# xscreensaver's settings; Orvae added by orvae-settings.\n"
     "mode:\t\tone\n"
     "selected:\t0\n"
     "programs:\t\t\t\t\t\t\t\t      \\\n" +
         std::string(NEW_ENTRY) +
         "  maze --root\t\t\t\t    \\n\\\n"
         "  GL: \t\t\t\tsuperquadrics --root\t\t\t\t    \\n\n"},
    {"the daemon's file: one line more, nothing else", DAEMON_FILE, true, false,
     daemonFileWith("random", "-1", NEW_ENTRY)},
    {"the daemon's file, chosen", DAEMON_FILE, true, true, daemonFileWith("one", "0", NEW_ENTRY)},
    {"a selection of another saver still names it once Orvae goes first", daemonFileWith("one", "2", ""), true, false,
     daemonFileWith("one", "3", NEW_ENTRY)},
    {"comments, custom lines, the list starting on its own line",
     "# mine\n! also mine\nmyThing:   5  \nprograms: GL: foo --root \\n\\\n  bar --root \\n\nlock: True\n", true, false,
     "# mine\n! also mine\nmyThing:   5  \nprograms: GL: \t\t\t\torvae --root --no-settings-file --character girl"
     "\t\t\t\t    \\n\\\n\t\t\t\tGL: foo --root \\n\\\n  bar --root \\n\nlock: True\n"},
    {"disabled Orvae: enabled where it is, its options replaced, its others kept",
     "mode: one\nselected: 1\nprograms: \\\n  foo --root \\n\\\n-  GL: /opt/orvae --root --fps --speed 7 --no-logo "
     "\\n\n",
     true, false,
     "mode: one\nselected: 1\nprograms: \\\n  foo --root \\n\\\n  GL: /opt/orvae --root --fps --no-settings-file "
     "--character girl \\n\n"},
    {"chosen when it is already there: only mode and selected",
     "mode:\trandom\nselected: 0\nprograms: \\\n  foo --root \\n\\\n  orvae --root --no-settings-file --character "
     "girl\n",
     true, true,
     "mode:\tone\nselected: 1\nprograms: \\\n  foo --root \\n\\\n  orvae --root --no-settings-file --character girl\n"},
    {"an empty list gets Orvae alone", "timeout: 0:05:00\nprograms:\n", true, false,
     "timeout: 0:05:00\nprograms:\t\\\n  GL: \t\t\t\torvae --root --no-settings-file --character girl\t\t\t\t    "
     "\\n\n"},
    {"a file without a list gets one after its last line", "timeout: 0:05:00", true, false,
     "timeout: 0:05:00\n\nprograms:\t\t\t\t\t\t\t\t      \\\n" + std::string(NEW_ENTRY) +
         "  maze --root\t\t\t\t    \\n\\\n"
         "  GL: \t\t\t\tsuperquadrics --root\t\t\t\t    \\n\n"},
};

TEST(XscreensaverFile, EditsKeepEveryOtherByte) {
  for (const EditCase& c : EDIT_CASES) {
    SCOPED_TRACE(c.name);
    const std::string after = edited(c.before, c.exists, c.select);
    EXPECT_EQ(after, c.after);
    // The result reads back with Orvae enabled, and a second run is a no-op.
    XscreensaverEntry entry;
    ValidationMessage why;
    ASSERT_TRUE(findOrvaeEntry(after, &entry, &why)) << why.text;
    EXPECT_TRUE(entry.found);
    EXPECT_TRUE(entry.enabled);
    EXPECT_NE(entry.command.find("--no-settings-file --character girl"), std::string::npos) << entry.command;
    EXPECT_EQ(edited(after, true, c.select), after);
  }
}

TEST(XscreensaverFile, FindsTheEntryAsTheDaemonCountsThem) {
  struct Case {
    const char* text;
    bool found, enabled;
    int index;
    const char* command;
  } cases[] = {
      {DAEMON_FILE, false, false, -1, ""},
      {"programs: a \\n\\\n\\n\\\n  - \"Orvae (mine)\" /usr/local/bin/orvae --root\\n b\n", true, false, 1,
       "/usr/local/bin/orvae --root"},
      {"programs: GL: orvae-other --root \\n orvae \\n\n", true, true, 1, "orvae"},
      {"# programs: orvae --root\nfoo: bar\n", false, false, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XscreensaverEntry entry;
    ValidationMessage why;
    ASSERT_TRUE(findOrvaeEntry(c.text, &entry, &why)) << why.text;
    EXPECT_EQ(entry.found, c.found);
    EXPECT_EQ(entry.enabled, c.enabled);
    EXPECT_EQ(entry.index, c.index);
    EXPECT_EQ(entry.command, c.command);
  }
}

TEST(XscreensaverFile, RefusesWhatItCannotReadSafely) {
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"mode: one\nprograms: \\\n  foo --root \\n\\", "goes on past the end of the file"},
      {std::string("mode: one\n\0\n", 12), "NUL byte"},
      {"mode: one\nthis is not a setting\n", "line 2 is neither"},
      {"programs: foo\nprograms: bar\n", "two programs lists"},
      {": no name\n", "line 1 is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ValidationMessage why;
    EXPECT_EQ(edited(c.text, true, true, "", &why), "(refused)");
    EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
  }
}

TEST(XscreensaverFile, CommandKeepsWhatIsNotASetting) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* expected;
  } cases[] = {
      {"orvae --root", "", "orvae --root --no-settings-file"},
      {"orvae --root --no-settings-file --speed 80 --white", "--speed 20",
       "orvae --root --no-settings-file --speed 20"},
      {"/x/orvae -root -fps -character=girl -interval 9 -no-fade -black", "--no-logo",
       "/x/orvae -root -fps --no-settings-file --no-logo"},
      {"orvae --root --display :3", "--white", "orvae --root --display :3 --no-settings-file --white"},
  };
  for (const Case& c : cases) EXPECT_EQ(orvaeCommand(c.command, c.arguments), c.expected) << c.command;
}

class XscreensaverFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvae-xss-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/.xscreensaver";
    system = dir + "/XScreenSaver";
    write(system, SYSTEM_FILE);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool update(bool add, bool* changed, ValidationMessage* why) {
    resetSettings();
    SaverSettings s = saverSettings;
    s.characterType = 2;
    return updateXscreensaverFile(path, s, "orvae", add, add, changed, why, system.c_str());
  }
  std::string dir, path, system;
};

TEST_F(XscreensaverFileOnDisk, AddsOnceAndKeepsPermissionsAndLinks) {
  write(dir + "/real", DAEMON_FILE);
  chmod((dir + "/real").c_str(), 0600);
  ASSERT_EQ(symlink("real", path.c_str()), 0);
  bool changed = false;
  ValidationMessage why;
  ASSERT_TRUE(update(true, &changed, &why)) << why.text;
  EXPECT_TRUE(changed);
  EXPECT_EQ(read(dir + "/real"), daemonFileWith("one", "0", NEW_ENTRY));
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(update(true, &changed, &why)) << why.text;
  EXPECT_FALSE(changed);
  EXPECT_TRUE(xscreensaverRunsOrvae(path));
  // Nothing is left beside it: the file, the link and the system list.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
}

TEST_F(XscreensaverFileOnDisk, LeavesAloneWhatItShouldNotTouch) {
  bool changed = true;
  ValidationMessage why;
  // Without Orvae in the list, OK alone writes nothing: no file appears.
  ASSERT_TRUE(update(false, &changed, &why)) << why.text;
  EXPECT_FALSE(changed);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(xscreensaverRunsOrvae(path));

  const std::string broken = "mode: one\nprograms: \\\n  foo --root \\n\\";
  write(path, broken);
  EXPECT_FALSE(update(true, &changed, &why));
  EXPECT_NE(std::string(why.text).find("cannot be read: line 2 goes on past the end"), std::string::npos) << why.text;
  EXPECT_EQ(read(path), broken);

  std::remove(path.c_str());
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_FALSE(update(true, &changed, &why));
  EXPECT_NE(std::string(why.text).find("is not a regular file"), std::string::npos) << why.text;
}

// Run as root with another user's HOME, that user's file is never replaced
// (it would become root's) and a link the user planted is never followed.
TEST_F(XscreensaverFileOnDisk, AnotherUsersFileOrLinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  const uid_t other = 65534;
  const std::string secret = dir + "/root-only";
  // Readable as a daemon's file, so only the owner can stop the write.
  write(secret, DAEMON_FILE);
  chmod(secret.c_str(), 0600);
  struct Case {
    const char* what;
    bool link;
    const char* reason;
  } cases[] = {
      {"the user's file", false, "belongs to another user"},
      {"a planted link to a root-only file", true, "is a link owned by another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    if (c.link) {
      ASSERT_EQ(symlink(secret.c_str(), path.c_str()), 0);
      ASSERT_EQ(lchown(path.c_str(), other, other), 0);
    } else {
      write(path, DAEMON_FILE);
      ASSERT_EQ(chown(path.c_str(), other, other), 0);
    }
    bool changed = true;
    ValidationMessage why;
    EXPECT_FALSE(update(true, &changed, &why));
    EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
    EXPECT_EQ(read(secret), DAEMON_FILE);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
    if (!c.link) {
      EXPECT_EQ(read(path), DAEMON_FILE);
    }
  }
}

}  // namespace

namespace {

TEST(XscreensaverFile, ProgramPathsTheShellWouldReadAreNotWritten) {
  struct Case {
    const char* found;
    const char* entry;
  } cases[] = {
      {"", "orvae"},
      {"/opt/orvae-1.0/bin/orvae", "/opt/orvae-1.0/bin/orvae"},
      {"/home/u/my build/orvae", "orvae"},
      {"/tmp/$(touch x)/orvae", "orvae"},
      {"/tmp/a;b/orvae", "orvae"},
      {"/tmp/it's/orvae", "orvae"},
  };
  for (const Case& c : cases) EXPECT_EQ(entryProgramFor(c.found), c.entry) << c.found;
}

}  // namespace

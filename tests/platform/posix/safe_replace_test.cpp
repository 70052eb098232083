// Replacing the settings file where the file system has no unnamed files:
// the named temporary beside the file, its clean-up, and the same results
// as with an unnamed one.
#include "platform/posix/safe_replace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The file system's answer where it has no O_TMPFILE.
int calls = 0;
int refuseUnnamed(int) {
  ++calls;
  errno = EOPNOTSUPP;
  return -1;
}

// Which temporary a save may use; the named one is forced through the seam.
enum Temporary { UNNAMED, NAMED };
const char* nameOf(Temporary t) { return t == UNNAMED ? "unnamed" : "named"; }

class TemporaryKind {
 public:
  explicit TemporaryKind(Temporary t) : saved_(openUnnamedFile) {
    if (t == NAMED) openUnnamedFile = refuseUnnamed;
    calls = 0;
  }
  ~TemporaryKind() { openUnnamedFile = saved_; }

 private:
  UnnamedFileOpener saved_;
};

class SafeReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvae-safe-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    path = folder / "Orvae SS OpenGL Type.reg";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  bool save(const std::string& text, ValidationMessage* why = nullptr) {
    ValidationMessage local;
    FileRefusal refusal;
    return replaceFileSafely(path.c_str(), text.data(), text.size(), FileReplacement{}, &refusal, why ? why : &local);
  }
  static std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Names in the folder other than those kept.
  std::vector<std::string> leftovers(const std::vector<fs::path>& kept) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      bool keep = false;
      for (const fs::path& k : kept) keep = keep || e.path() == k;
      if (!keep) names.push_back(e.path().filename().string());
    }
    return names;
  }

  fs::path folder, path;
};

struct stat statOf(const fs::path& p) {
  struct stat st = {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st;
}

// ---------------------------------------------------------------------------
// A save: the file replaced whole, its mode and group kept, nothing left.

TEST_F(SafeReplace, ReplacesTheFileWholeAndKeepsItsModeWithEitherTemporary) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    mode_t before;  // 0: no file yet
    bool throughLink;
    gid_t group;  // the file's group before; -1: the process's
    mode_t after;
  };
  const gid_t mine = static_cast<gid_t>(-1);
  const Case cases[] = {
      {"a new file is private", 0, false, mine, 0600},
      {"a file readable by all", 0644, false, mine, 0644},
      {"a file shared with the group", 0640, false, mine, 0640},
      {"a private file", 0600, false, mine, 0600},
      {"the file a link points to", 0644, true, mine, 0644},
      {"a file of another group", 0640, false, root ? 65534u : mine, 0640},
  };
  const fs::path elsewhere = folder / "kept" / "orvae.reg";
  const std::string longer(5000, 'x');
  for (Temporary kind : {UNNAMED, NAMED}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.what);
      std::error_code ignored;
      fs::remove(path, ignored);
      fs::remove_all(elsewhere.parent_path(), ignored);
      const fs::path real = c.throughLink ? elsewhere : path;
      ino_t oldInode = 0;
      if (c.before) {
        fs::create_directories(real.parent_path());
        std::ofstream(real) << longer;  // longer than what replaces it
        ASSERT_EQ(chmod(real.c_str(), c.before), 0);
        if (c.group != mine) {
          ASSERT_EQ(chown(real.c_str(), static_cast<uid_t>(-1), c.group), 0);
        }
        if (c.throughLink) fs::create_symlink(elsewhere, path);
        oldInode = statOf(real).st_ino;
      }
      struct stat before = {};
      if (c.before) before = statOf(real);
      TemporaryKind use(kind);
      ValidationMessage why;
      ASSERT_TRUE(save("new settings\n", &why)) << why.text;
      EXPECT_EQ(calls, kind == NAMED ? 1 : 0) << "the unnamed file was asked for";
      EXPECT_EQ(contents(real), "new settings\n");
      const struct stat after = statOf(real);
      EXPECT_EQ(after.st_mode & 07777, c.after);
      EXPECT_EQ(after.st_uid, geteuid());
      EXPECT_EQ(after.st_gid, c.before ? before.st_gid : getegid());
      if (c.before) {
        EXPECT_NE(after.st_ino, oldInode) << "rewritten in place";
      }
      EXPECT_EQ(fs::is_symlink(path), c.throughLink);
      EXPECT_EQ(leftovers({path, elsewhere.parent_path()}), std::vector<std::string>{});
      if (c.throughLink) {
        // The temporary was beside the file the link points to.
        std::vector<fs::path> there;
        for (const auto& e : fs::directory_iterator(elsewhere.parent_path())) there.push_back(e.path());
        EXPECT_EQ(there, std::vector<fs::path>{elsewhere});
      }
    }
  }
}

// A write that fails half-way (here the file size limit, as a full disk
// would) fails the save, leaves the old file as it was and no temporary.
TEST_F(SafeReplace, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string old = "old settings\n";
  for (Temporary kind : {UNNAMED, NAMED}) {
    SCOPED_TRACE(nameOf(kind));
    std::ofstream(path) << old;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TemporaryKind use(kind);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {64, 64};
      setrlimit(RLIMIT_FSIZE, &limit);
      ValidationMessage why;
      const bool saved = save(std::string(4096, 's'), &why);
      const int error = errno;
      // 0: refused with the reason; 1: saved; 2: no reason given.
      _exit(saved ? 1 : error == EFBIG && std::strstr(why.text, "cannot write in") ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it said it saved; 2: another error or no reason";
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(leftovers({path}), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------
// The named temporaries that killed saves leave, and what the next save
// removes: only its own that no save holds, never what merely looks alike.

TEST_F(SafeReplace, ANamedTemporaryIsRemovedOnlyWhenItIsAStaleOneOfOurs) {
  const bool root = geteuid() == 0;
  ASSERT_TRUE(save("first\n"));
  const fs::path target = folder / "someone else's";
  std::ofstream(target) << "not ours";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool removed;
  };
  // Named as a save names its temporary: no longer than the file's name.
  const std::string like = ".Orvae SS OpenGL .";
  int held = -1;
  const Case cases[] = {
      {"left by a killed save", [](const fs::path& p) { std::ofstream(p) << "half a fi"; }, true},
      {"held by a save still writing",
       [&](const fs::path& p) {
         std::ofstream(p) << "half";
         held = open(p.c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(flock(held, LOCK_EX), 0);
       },
       false},
      {"a link to another file", [&](const fs::path& p) { fs::create_symlink(target, p); }, false},
      {"a second name of another file", [&](const fs::path& p) { fs::create_hard_link(target, p); }, false},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"another user's file",
       [&](const fs::path& p) {
         std::ofstream(p) << "theirs";
         if (root) {
           ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
         }
       },
       !root},
  };
  for (Temporary kind : {UNNAMED, NAMED}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(kind)) + ": " + c.what);
      const fs::path planted = folder / (like + "Ab12Cd");
      c.make(planted);
      {
        TemporaryKind use(kind);
        ASSERT_TRUE(save("next\n"));
      }
      EXPECT_EQ(!fs::exists(fs::symlink_status(planted)), c.removed);
      EXPECT_EQ(contents(target), "not ours");
      EXPECT_EQ(contents(path), "next\n");
      if (held >= 0) close(held);
      held = -1;
      std::error_code ignored;
      fs::remove_all(planted, ignored);
      EXPECT_EQ(leftovers({path, target}), std::vector<std::string>{});
    }
  }
}

// Saves with named temporaries killed at random moments: the file is always
// a whole old or new one, and one more save leaves nothing else.
TEST_F(SafeReplace, NamedSavesKilledMidWayLeaveNothingAfterTheNextSave) {
  const std::string a(3000, 'a'), b(2000, 'b');
  ASSERT_TRUE(save(a));
  TemporaryKind use(NAMED);
  int seen = 0;
  for (int i = 0; i < 25; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0;; ++n) save(n % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 + (i * 7919) % 3000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    seen += static_cast<int>(leftovers({path}).size());
    const std::string now = contents(path);
    ASSERT_TRUE(now == a || now == b) << "after kill " << i << ": " << now.size() << " bytes";
  }
  ASSERT_TRUE(save(b));
  EXPECT_EQ(contents(path), b);
  EXPECT_EQ(leftovers({path}), std::vector<std::string>{});
  std::printf("25 kills: %d named temporaries seen before the next save\n", seen);
}

// Two savers at once: each one's clean-up must not take the other's fresh
// temporary for a stale one, so every save succeeds.
TEST_F(SafeReplace, ConcurrentNamedSavesAllSucceed) {
  TemporaryKind use(NAMED);
  const std::string a(1500, 'a'), b(1500, 'b');
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      int failed = 0;
      for (int n = 0; n < 300; ++n) failed += !save(k ? a : b);
      _exit(failed ? 1 : 0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const std::string now = contents(path);
  EXPECT_TRUE(now == a || now == b);
  EXPECT_EQ(leftovers({path}), std::vector<std::string>{});
}

}  // namespace

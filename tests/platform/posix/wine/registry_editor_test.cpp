// The settings file against a real registry editor, Wine's regedit: what
// we write must import, and what it exports (UTF-16LE) must read back.
// Skipped when wine is not installed. Each run makes a fresh prefix in a
// temporary folder and stops that prefix's wineserver at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/file_store.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* KEY = "HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type";

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class RegistryEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("wine") || !onPath("wineserver")) GTEST_SKIP() << "wine is not installed";
    char pattern[] = "/tmp/orvae-regedit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    prefix = root / "prefix";
    log = root / "wine.log";
  }
  void TearDown() override {
    if (root.empty()) return;
    // Only the server of our own prefix.
    if (fs::exists(prefix)) run({"wineserver", "-k"});
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Runs a program with our prefix, its output into the log; the exit
  // status, or -1 when it had to be stopped after two minutes.
  int run(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
      setenv("WINEPREFIX", prefix.c_str(), 1);
      setenv("WINEDEBUG", "-all", 1);
      setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no installer dialogs in a new prefix
      unsetenv("DISPLAY");
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    for (int i = 0; i < 1200; ++i) {
      if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }

  std::string logText() {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root, prefix, log;
};

TEST_F(RegistryEditorTest, OurFileImportsAndItsExportReadsBack) {
  // Values at the edges of what the format holds.
  const StoredValue written[SETTING_COUNT] = {
      {"Character Type", 2}, {"Animation Speed", 100},    {"Character Color", 1}, {"Display BG", 0},
      {"Adjust BG", 1},      {"Display Logo", INT32_MIN}, {"Cross Fade", 1},      {"BG Speed", -1}};
  const fs::path ours = root / "ours.reg";
  FileSettingsStore writer(ours.c_str());
  ASSERT_TRUE(writer.writeValues(written, SETTING_COUNT));

  ASSERT_EQ(run({"wine", "regedit", "/s", ours.string()}), 0) << logText();
  const fs::path exported = root / "export.reg";
  ASSERT_EQ(run({"wine", "regedit", "/e", exported.string(), KEY}), 0) << logText();

  std::ifstream in(exported, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  ASSERT_GE(text.size(), 2u) << logText();
  EXPECT_EQ(text.substr(0, 2), "\xFF\xFE") << "the export is no longer UTF-16LE: the fixture is stale";

  FileSettingsStore reader(exported.c_str());
  setSettingsStore(&reader);
  clearSettingOverrides();
  loadSettings();
  setSettingsStore(nullptr);
  EXPECT_STREQ(reader.problem(), "");
  for (int i = 0; i < SETTING_COUNT; ++i) {
    EXPECT_EQ(saverSettings.*settingDefinitions[i].field, written[i].value) << written[i].name;
  }
}

}  // namespace

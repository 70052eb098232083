// The live preview: the saver drawing into the window with the settings
// as edited, restarted on a change, and gone with the window however the
// window ends.
#include "gtk_window_fixture.h"
// After the test framework: Xlib's macros would break it.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "gtk_probe.h"
#include "platform/gtk/preview.h"

namespace {

Display* xDisplay() { return gdk_x11_get_default_xdisplay(); }

bool has(const std::vector<std::string>& words, const std::vector<std::string>& part) {
  return std::search(words.begin(), words.end(), part.begin(), part.end()) != words.end();
}

class PreviewTest : public SettingsWindowTest {
 protected:
  // The preview's saver once its window shows a frame.
  pid_t waitForFrame() {
    const Preview& p = window->preview;
    bool drawn = waitUntil([&] { return p.pid && p.xwindow && litFraction(xDisplay(), p.xwindow) > 0.5; }, 15000, true);
    EXPECT_TRUE(drawn) << "no frame in the preview; message: " << p.message;
    return p.pid;
  }
  std::vector<std::string> expectedCommand() {
    SaverSettings pending;
    dialogPendingSettings(window->view, &pending);
    return previewCommand(ORVAE_TEST_SAVER, window->preview.xwindow, pending);
  }
};

TEST_F(PreviewTest, ShowsTheEditedSettingsAndRestartsOnceForABurstOfChanges) {
  writeSettings({2, 10, 0, 1, 0, 1, 0, 25});
  open(ORVAE_TEST_SAVER);
  const pid_t first = waitForFrame();
  ASSERT_GT(first, 0);
  EXPECT_EQ(commandLineOf(first), expectedCommand());
  EXPECT_TRUE(has(commandLineOf(first), {"-character", "2"}));
  EXPECT_EQ(window->preview.starts, 1);

  // Unsaved edits in quick succession: one restart, with all of them.
  clickCheck(WHITE);
  dragSlider(SPEED, 20);
  dragSlider(SPEED, 30);
  chooseCharacter(0);
  ASSERT_TRUE(waitUntil([&] { return window->preview.pid && window->preview.pid != first; }, 5000, true));
  const pid_t second = window->preview.pid;
  EXPECT_EQ(window->preview.starts, 2);
  EXPECT_FALSE(processRuns(first));
  EXPECT_EQ(commandLineOf(second), expectedCommand());
  EXPECT_TRUE(has(commandLineOf(second), {"-character", "0", "-speed", "30", "-white"}));
  waitForFrame();

  // What changes nothing the saver shows restarts nothing.
  moveSlider(SPEED, GTK_SCROLL_START);
  clickCheck(FIT);
  clickCheck(FIT);
  waitUntil([] { return false; }, 3 * PREVIEW_RESTART_DELAY_MS, true);
  EXPECT_EQ(window->preview.pid, second);
  EXPECT_EQ(window->preview.starts, 2);
  // The preview never saves.
  EXPECT_EQ(fileText().find("dword:00000014"), std::string::npos);
  SaverSettings s{};
  ASSERT_TRUE(stored(&s));
  EXPECT_EQ(s.characterType, 2);
}

TEST_F(PreviewTest, EndsWithTheWindow) {
  for (int32_t button : {DIALOG_CANCEL, DIALOG_OK}) {
    SCOPED_TRACE(button);
    open(ORVAE_TEST_SAVER);
    const pid_t saver = waitForFrame();
    ASSERT_GT(saver, 0);
    clickButton(button);
    EXPECT_TRUE(window->closed);
    // Ended and reaped by the time the window is gone.
    EXPECT_FALSE(processRuns(saver));
    EXPECT_EQ(window->preview.pid, 0);
    closeSettingsWindow(window.get());
  }
}

TEST_F(PreviewTest, ASaverThatCannotRunSaysWhyInTheArea) {
  const std::string script = (root / "failing-saver").string();
  std::ofstream(script) << "#!/bin/sh\necho 'orvae: the X server says no' >&2\nexit 1\n";
  chmod(script.c_str(), 0755);
  open(script);
  ASSERT_TRUE(waitUntil([&] { return !window->preview.message.empty(); }, 5000, true));
  EXPECT_NE(window->preview.message.find("the X server says no"), std::string::npos) << window->preview.message;
  EXPECT_EQ(window->preview.pid, 0);
  // The window works on.
  clickCheck(WHITE);
  clickButton(DIALOG_OK);
  EXPECT_TRUE(window->closed);
}

// The settings program itself, ended from outside: its saver must not be
// left running. The test takes in orphans (a subreaper), so the saver
// comes to it once its parent is gone.
TEST_F(PreviewTest, TheSaverEndsWhenTheSettingsProgramIsKilled) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t settings = startProgram({ORVAE_TEST_SETTINGS}, {"XDG_CONFIG_HOME=" + (root / "config").string()});
    ASSERT_GT(settings, 0);
    PreviewProbe probe;
    ASSERT_TRUE(probePreview(xDisplay(), settings, 15000, &probe)) << "no preview frame";
    kill(settings, signal);
    int status = 0;
    ASSERT_EQ(waitpid(settings, &status, 0), settings);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(waitUntil([&] { return !processRuns(probe.saver); }, 3000, false)) << "the saver outlived its window";
    waitpid(probe.saver, nullptr, WNOHANG);  // ours now: reap it
  }
}

// Closing the window the way a window manager asks: the program ends with
// status 1 (nothing saved) and has ended its saver.
TEST_F(PreviewTest, TheSettingsProgramClosedByTheWindowManager) {
  const pid_t settings = startProgram({ORVAE_TEST_SETTINGS}, {"XDG_CONFIG_HOME=" + (root / "config").string()});
  ASSERT_GT(settings, 0);
  PreviewProbe probe;
  ASSERT_TRUE(probePreview(xDisplay(), settings, 15000, &probe));
  // The top-level window above the preview's.
  Display* d = xDisplay();
  Window top = probe.window, parent = 0, rootWindow = 0;
  for (;;) {
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(d, top, &rootWindow, &parent, &children, &count));
    if (children) XFree(children);
    if (parent == rootWindow) break;
    top = parent;
  }
  // As a window manager asks, through the X11 tests' helper.
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", top);
  const pid_t helper = startProgram({ORVAE_TEST_X11_HELPER, "close", id}, {});
  ASSERT_GT(helper, 0);
  int helperStatus = -1;
  ASSERT_EQ(waitpid(helper, &helperStatus, 0), helper);
  ASSERT_TRUE(WIFEXITED(helperStatus) && WEXITSTATUS(helperStatus) == 0);
  int status = -1;
  ASSERT_TRUE(waitUntil([&] { return waitpid(settings, &status, WNOHANG) == settings; }, 5000, false));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(processRuns(probe.saver));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

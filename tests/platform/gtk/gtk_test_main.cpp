// The settings window's tests run on $DISPLAY (own_display.sh gives each
// run an Xvfb of its own), or on the X server of the state file named in
// ORVAE_XVFB_STATE (tests/platform/x11/e2e/xvfb_fixture.sh writes one).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libintl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gtk_window_fixture.h"
#include "platform/gtk/texts.h"

namespace {

void displayFromFixture() {
  const char* state = std::getenv("ORVAE_XVFB_STATE");
  if (!state) return;
  std::ifstream in(state);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 8, "display=") == 0) setenv("DISPLAY", line.c_str() + 8, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Before GTK starts threads: our own mount table, where a read-only bind
  // can stand for a folder without write access even for root.
  privateMountsReady =
      geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  displayFromFixture();
  initTranslations();
  bindtextdomain(TEXT_DOMAIN, ORVAE_TEST_LOCALE_DIR);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "gtk tests: cannot open the display %s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
    return 1;
  }
  return RUN_ALL_TESTS();
}

// The dialog's rules as the settings window carries them out: the widgets
// driven as the user drives them, the outcome read from the file with the
// store's own reads.
#include <climits>
#include <cstring>

#include "gtk_window_fixture.h"

namespace {

const SaverSettings DEFAULTS = {1, 50, 0, 1, 0, 1, 0, 25};

using WindowRules = SettingsWindowTest;

TEST_F(WindowRules, OpensWithTheStoredSettings) {
  writeSettings({2, 7, 1, 1, 1, 0, 1, 93});
  open();
  expectShown({2, 7, 1, 1, 1, 0, 1, 93});
  EXPECT_EQ(readoutShown(), "[  7]");
  for (int32_t id : BACKGROUND_CONTROLS) EXPECT_TRUE(sensitive(id)) << id;
  EXPECT_EQ(settingsMessage(window.get()), "");
  // The first tab stop has the focus.
  // (A combo box hands its focus to the button inside it.)
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window->window));
  EXPECT_TRUE(focus == control(COMBO) || gtk_widget_is_ancestor(focus, control(COMBO)));
}

TEST_F(WindowRules, NoFileShowsTheDefaults) {
  open();
  expectShown(DEFAULTS);
  EXPECT_EQ(settingsMessage(window.get()), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Both ends of both scales, line and page steps, the thumb, and the
// requests that move nothing; each saved by OK.
TEST_F(WindowRules, ScaleStepsEndsAndThumb) {
  const struct {
    int32_t start;
    bool drag;  // a drag (GTK_SCROLL_JUMP) to value, else a scroll of type
    GtkScrollType type;
    double value;
    int32_t expected;
  } cases[] = {
      {1, false, GTK_SCROLL_STEP_BACKWARD, 0, 1},    {2, false, GTK_SCROLL_STEP_LEFT, 0, 1},
      {5, false, GTK_SCROLL_PAGE_BACKWARD, 0, 1},    {11, false, GTK_SCROLL_PAGE_BACKWARD, 0, 1},
      {12, false, GTK_SCROLL_PAGE_BACKWARD, 0, 2},   {95, false, GTK_SCROLL_PAGE_FORWARD, 0, 100},
      {100, false, GTK_SCROLL_STEP_FORWARD, 0, 100}, {99, false, GTK_SCROLL_STEP_RIGHT, 0, 100},
      {50, false, GTK_SCROLL_STEP_FORWARD, 0, 51},   {50, false, GTK_SCROLL_PAGE_BACKWARD, 0, 40},
      {50, false, GTK_SCROLL_START, 0, 50},          {50, false, GTK_SCROLL_END, 0, 50},
      {50, true, GTK_SCROLL_JUMP, 80, 80},           {50, true, GTK_SCROLL_JUMP, 80.6, 81},
      {50, true, GTK_SCROLL_JUMP, 250, 100},         {50, true, GTK_SCROLL_JUMP, -3, 1},
      {50, true, GTK_SCROLL_JUMP, 1e12, 100},
  };
  for (int32_t scale : {SPEED, INTERVAL}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " from " << c.start << ", type " << c.type << " "
                                      << c.value);
      SaverSettings s = DEFAULTS;
      (scale == SPEED ? s.animationSpeed : s.bgSpeed) = c.start;
      writeSettings(s);
      open();
      if (c.drag) {
        dragSlider(scale, c.value);
      } else {
        moveSlider(scale, c.type);
      }
      EXPECT_EQ(scaleShown(scale), c.expected);
      char readout[16];
      std::snprintf(readout, sizeof readout, "[%3d]", scale == SPEED ? c.expected : s.animationSpeed);
      EXPECT_EQ(readoutShown(), readout);
      clickButton(DIALOG_OK);
      EXPECT_TRUE(window->closed);
      (scale == SPEED ? s.animationSpeed : s.bgSpeed) = c.expected;
      expectStored(s);
      closeSettingsWindow(window.get());
    }
  }
}

TEST_F(WindowRules, StoredSpeedsOutOfRangeShowAndSaveClamped) {
  const struct {
    int32_t stored, shown;
    const char* readout;
  } cases[] = {{0, 1, "[  1]"}, {-5, 1, "[  1]"}, {500, 100, "[100]"}, {INT32_MIN, 1, "[  1]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SaverSettings s = DEFAULTS;
    s.animationSpeed = s.bgSpeed = c.stored;
    writeSettings(s);
    open();
    EXPECT_EQ(scaleShown(SPEED), c.shown);
    EXPECT_EQ(scaleShown(INTERVAL), c.shown);
    EXPECT_EQ(readoutShown(), c.readout);
    clickButton(DIALOG_OK);
    s.animationSpeed = s.bgSpeed = c.shown;
    expectStored(s);
    closeSettingsWindow(window.get());
  }
}

TEST_F(WindowRules, DefaultSettingsTwiceShowTheDefaultsAndSaveNothingUntilOk) {
  writeSettings({2, 10, 1, 1, 1, 0, 1, 90});
  open();
  clickCheck(BACKGROUND);
  chooseCharacter(0);
  const std::string before = fileText();
  GtkTreeModel* entries = gtk_combo_box_get_model(GTK_COMBO_BOX(control(COMBO)));
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    clickButton(DIALOG_DEFAULTS);
    EXPECT_FALSE(window->closed);
    expectShown(DEFAULTS);
    EXPECT_EQ(readoutShown(), "[ 50]");
    for (int32_t id : BACKGROUND_CONTROLS) EXPECT_TRUE(sensitive(id)) << id;
    EXPECT_EQ(gtk_tree_model_iter_n_children(entries, nullptr), DIALOG_CHARACTER_ENTRY_COUNT);
    EXPECT_EQ(fileText(), before);
  }
  clickButton(DIALOG_OK);
  expectStored(DEFAULTS);
}

TEST_F(WindowRules, BackgroundControlsFollowTheShowBoxAndKeepTheirValues) {
  writeSettings({1, 50, 0, 1, 1, 1, 1, 70});
  open();
  clickCheck(BACKGROUND);
  for (int32_t id : BACKGROUND_CONTROLS) EXPECT_FALSE(sensitive(id)) << id;
  for (int32_t id : {COMBO, SPEED, WHITE, BACKGROUND, LOGO}) EXPECT_TRUE(sensitive(id)) << id;
  EXPECT_TRUE(checkShown(FIT));
  EXPECT_TRUE(checkShown(FADE));
  EXPECT_EQ(scaleShown(INTERVAL), 70);
  clickCheck(BACKGROUND);
  for (int32_t id : BACKGROUND_CONTROLS) EXPECT_TRUE(sensitive(id)) << id;
  clickCheck(BACKGROUND);
  clickButton(DIALOG_OK);
  expectStored({1, 50, 0, 0, 1, 1, 1, 70});
}

TEST_F(WindowRules, OkSavesWhatEveryControlShows) {
  open();
  chooseCharacter(2);
  dragSlider(SPEED, 3);
  moveSlider(INTERVAL, GTK_SCROLL_PAGE_FORWARD);
  clickCheck(WHITE);
  clickCheck(FIT);
  clickCheck(FADE);
  clickCheck(LOGO);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing before OK
  clickButton(DIALOG_OK);
  EXPECT_TRUE(window->closed);
  EXPECT_EQ(window->result, DIALOG_RESULT_OK);
  EXPECT_EQ(window->window, nullptr);
  expectStored({2, 3, 1, 1, 1, 0, 1, 35});
}

TEST_F(WindowRules, CharacterOutsideTheEntriesShowsAndStoresTheBoyItDraws) {
  SaverSettings s = DEFAULTS;
  s.characterType = 7;
  writeSettings(s);
  open();
  EXPECT_EQ(comboShown(), CHARACTER_BOY);
  clickButton(DIALOG_OK);
  s.characterType = 1;
  expectStored(s);
}

// Every way of closing without OK, after changes: the file stays as it was
// (or absent).
TEST_F(WindowRules, CancelAndClosingSaveNothing) {
  enum Way { CANCEL_BUTTON, ESCAPE_KEY, CLOSE_BOX, DESTROYED };
  for (bool existing : {true, false}) {
    for (Way way : {CANCEL_BUTTON, ESCAPE_KEY, CLOSE_BOX, DESTROYED}) {
      SCOPED_TRACE(testing::Message() << "way " << way << (existing ? ", existing file" : ", no file"));
      std::filesystem::remove(path);
      if (existing) writeSettings({2, 10, 1, 1, 1, 1, 1, 10});
      const std::string before = fileText();
      open();
      chooseCharacter(0);
      clickCheck(BACKGROUND);
      moveSlider(SPEED, GTK_SCROLL_PAGE_FORWARD);
      clickButton(DIALOG_DEFAULTS);
      switch (way) {
        case CANCEL_BUTTON:
          clickButton(DIALOG_CANCEL);
          break;
        case ESCAPE_KEY:
          pressKey(control(COMBO), GDK_KEY_Escape);
          break;
        case CLOSE_BOX:
          gtk_window_close(GTK_WINDOW(window->window));
          break;
        case DESTROYED:
          gtk_widget_destroy(window->window);
          break;
      }
      pump();
      EXPECT_TRUE(window->closed);
      EXPECT_EQ(window->result, DIALOG_RESULT_CANCEL);
      EXPECT_EQ(std::filesystem::exists(path), existing);
      EXPECT_EQ(fileText(), before);
      closeSettingsWindow(window.get());
    }
  }
}

TEST_F(WindowRules, AClickOnThePictureOrTheAddressOpensItOnce) {
  open();
  pressOn(DIALOG_LOGO_PICTURE, 1);
  ASSERT_EQ(addressesOpened.size(), 1u);
  EXPECT_EQ(addressesOpened[0], dialogWebAddress);
  pressOn(DIALOG_LINK, 1);
  EXPECT_EQ(addressesOpened.size(), 2u);
  // A double click opens it once, not twice.
  pressOn(DIALOG_LINK, 2);
  EXPECT_EQ(addressesOpened.size(), 3u);
  pressOn(DIALOG_LOGO_PICTURE, 2);
  EXPECT_EQ(addressesOpened.size(), 4u);
  // The address is a tab stop that Enter opens.
  gtk_widget_grab_focus(control(DIALOG_LINK));
  pressKey(control(DIALOG_LINK), GDK_KEY_Return);
  EXPECT_EQ(addressesOpened.size(), 5u);
  // Clicks elsewhere open nothing, and nothing is saved.
  clickCheck(WHITE);
  clickButton(DIALOG_DEFAULTS);
  EXPECT_EQ(addressesOpened.size(), 5u);
  EXPECT_FALSE(window->closed);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

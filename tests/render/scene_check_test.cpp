// The per-tick checks of long runs: quiet over real runs of every
// character, and each rule caught when the state it guards is broken.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/random.h"
#include "base/trace.h"
#include "character/behaviour.h"
#include "character/catalogue.h"
#include "character/character_buffers.h"
#include "motion/player.h"
#include "platform/headless/scene_check.h"
#include "render/scene_fixture.h"
#include "scenery/camera.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "shell/scene.h"

namespace {

class SceneCheckTest : public SceneFixture {
 protected:
  // Thousands of ticks of trace lines would only slow the runs down.
  void SetUp() override {
    SceneFixture::SetUp();
    setTraceSink(nullptr, nullptr);
  }
  void TearDown() override {
    SceneFixture::TearDown();
    resetTraceSink();
  }
  // A fresh scene for the character, every step shown and switching often.
  void start(int character) {
    sceneDestroy();
    resetSceneRecords();
    forceSceneSeed(SEED);
    store.setValue("Character Type", character);
    store.setValue("BG Speed", 1);
    store.setValue("Cross Fade", 1);
    sceneCreate(W, H);
    primeSceneCheck(&check);
  }
  // Ticks with every tick checked; the first broken rule, "" when none.
  std::string tick(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      sceneTick();
      ValidationMessage why;
      if (!checkSceneTick(&check, &why)) return why.text;
    }
    return "";
  }

  SceneCheck check;
};

TEST_F(SceneCheckTest, RealRunsHoldEveryCheck) {
  for (int character : {CHARACTER_NONE, CHARACTER_BOY, CHARACTER_GIRL}) {
    SCOPED_TRACE(character);
    start(character);
    EXPECT_EQ(tick(1000), "");
    // Character Type changes while it runs, and the window with it.
    store.setValue("Character Type", character == CHARACTER_GIRL ? CHARACTER_BOY : CHARACTER_GIRL);
    sceneReshape(W / 2, H * 2);
    EXPECT_EQ(tick(400), "");
    store.setValue("Display Logo", 0);
    store.setValue("Display BG", 0);
    EXPECT_EQ(tick(200), "");
    store.setValue("Display Logo", 1);
    store.setValue("Display BG", 1);
  }
}

TEST_F(SceneCheckTest, EachBrokenRuleIsNamed) {
  struct Case {
    const char* title;
    int character;
    std::function<void()> breakIt;
    const char* reported;
  };
  const Case cases[] = {
      {"frame past the clip", 1, [] { motionPlayer.frame = static_cast<float>(motionPlayer.clip->frameCount); },
       "is outside [0,"},
      {"frame that did not advance", 2, [] { motionPlayer.frame -= motionPlayer.speed; }, "without a wrap"},
      {"clip of the other character", 1, [] { motionPlayer.clip = characterCatalogue[2].clips->stand; },
       "not one of the character's"},
      {"bone matrix not finite", 2, [] { characterBuffers.matrices[3].m[1][2] = NAN; }, "bone matrix 3 [1][2]"},
      {"heading tilted", 1, [] { motionPlayer.heading.x = 0.01f; }, "not a unit rotation about the vertical"},
      {"heading not a unit", 2, [] { motionPlayer.heading.w *= 1.01f; }, "not a unit rotation"},
      {"position not finite", 1, [] { motionPlayer.position.z = INFINITY; }, "player position"},
      {"character position off bone 0", 2, [] { characterPosition.x += 1.0f; }, "not bone 0's"},
      {"camera not finite", 1, [] { cameraState.target.y = NAN; }, "camera"},
      {"unknown behaviour state", 2, [] { behaviourState.state = 99; }, "behaviour state 99"},
      {"slideshow picture out of range", 1, [] { slideshowState.current = 4; }, "outside 0..3"},
      {"slideshow countdown that jumped", 2, [] { slideshowState.countdown += 5; }, "slideshow went from"},
      {"overlay countdown out of range", 1, [] { overlayState.countdown = 400.0f; }, "overlay countdown 400"},
      {"overlay moved between its turns", 2, [] { overlayState.slotScreen[overlayState.shownSlot].x += 1.0f; },
       "overlay went from"},
      {"a random draw too many", 1, [] { nextRandom(); }, "1 random draws were made; the behaviour expects 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    start(c.character);
    ASSERT_EQ(tick(40), "");
    // Not at a wrap or a switch, where the rules allow a jump.
    while (motionPlayer.frame + motionPlayer.speed >= motionPlayer.clip->frameCount - 1 ||
           overlayState.countdown <= 2.0f || slideshowState.countdown <= 2) {
      ASSERT_EQ(tick(1), "");
    }
    sceneTick();
    c.breakIt();
    ValidationMessage why;
    EXPECT_FALSE(checkSceneTick(&check, &why));
    EXPECT_NE(std::string(why.text).find(c.reported), std::string::npos) << why.text;
  }
}

TEST_F(SceneCheckTest, OverlayDrawsAreCheckedInTheirOrder) {
  start(2);
  ASSERT_EQ(tick(50), "");
  // A tick at which the overlay moves and the behaviour does not draw.
  while (overlayState.countdown != 1.0f || motionPlayer.frame + motionPlayer.speed >= motionPlayer.clip->frameCount - 1)
    ASSERT_EQ(tick(1), "");
  // The overlay's new place with x and y drawn the other way round.
  sceneTick();
  RectF& place = overlayState.slotScreen[overlayState.shownSlot];
  const uint32_t after = randomState();
  seedRandom(check.random);
  const int x = nextRandom(), y = nextRandom();
  seedRandom(after);
  place.x = overlayPlacement(y, W, static_cast<int>(place.width));
  place.y = overlayPlacement(x, H, static_cast<int>(place.height));
  ValidationMessage why;
  EXPECT_FALSE(checkSceneTick(&check, &why));
  EXPECT_NE(std::string(why.text).find("its draws put it at"), std::string::npos) << why.text;
}

}  // namespace

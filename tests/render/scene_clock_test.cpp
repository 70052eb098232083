// Scene start-up seeds the random generator from the platform's clock.
#include <gtest/gtest.h>

#include <ctime>

#include "base/random.h"
#include "platform/posix/resources.h"
#include "render/scene_fixture.h"
#include "runtime/platform_services.h"
#include "shell/scene.h"
#include "support/trace_capture.h"

namespace {

// The clock is passed as a plain function, which can't carry a value of its own, so the time it
// reports sits here and each test sets it before start-up.
uint32_t clockSeconds = 0;
uint32_t fixedClock() { return clockSeconds; }

class SceneClock : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The base fixture forces a fixed seed, and a forced seed beats the clock, so it has to go
    // before these tests can see the clock at work.
    clearSceneSeed();
  }
  // The generator's state once start-up is done with it: whatever start-up
  // draws, it depends on the seed alone.
  uint32_t stateAfterStartUp(SecondsClock clock) {
    installPosixPlatformServices();
    // Only the clock in the full Posix set is replaced, so passing null means start-up has no
    // clock at all.
    PlatformServices services = platformServices();
    services.nowSeconds = clock;
    installPlatformServices(services);
    resetSceneRecords();
    TraceCapture quiet;
    sceneCreate(W, H);
    uint32_t state = randomState();
    sceneDestroy();
    return state;
  }
};

TEST_F(SceneClock, SeedIsTheClocksSeconds) {
  for (uint32_t seconds : {0u, 1u, 1700000000u, 0xffffffffu}) {
    SCOPED_TRACE(seconds);
    clockSeconds = seconds;
    const uint32_t fromClock = stateAfterStartUp(fixedClock);
    // With no clock installed, the forced value is the only seed left, so equal states mean the
    // clock's number was used unchanged.
    forceSceneSeed(seconds);
    EXPECT_EQ(stateAfterStartUp(nullptr), fromClock);
    clearSceneSeed();
  }
  // The loop would also pass if start-up ignored its seed; two different times giving different
  // states rules that out.
  clockSeconds = 5;
  const uint32_t five = stateAfterStartUp(fixedClock);
  clockSeconds = 6;
  EXPECT_NE(stateAfterStartUp(fixedClock), five);
}

TEST_F(SceneClock, ForcedSeedWinsOverTheClock) {
  forceSceneSeed(77);
  const uint32_t forced = stateAfterStartUp(nullptr);
  clockSeconds = 123456;
  EXPECT_EQ(stateAfterStartUp(fixedClock), forced);
}

TEST_F(SceneClock, NoClockSeedsWithZero) {
  forceSceneSeed(0);
  const uint32_t zero = stateAfterStartUp(nullptr);
  clearSceneSeed();
  EXPECT_EQ(stateAfterStartUp(nullptr), zero);
}

TEST(PosixClock, GivesTheSystemTimeInSeconds) {
  PlatformServices saved = platformServices();
  installPosixPlatformServices();
  ASSERT_NE(platformServices().nowSeconds, nullptr);
  // The system time is read on both sides because the second may change between the calls.
  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  const uint32_t now = platformSeconds();
  const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  installPlatformServices(saved);
}

}  // namespace

#include "character/behaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/trace.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"
#include "support/trace_capture.h"

namespace {

// ---------------------------------------------------------------------------
// Fixture data: a two-bone skeleton and one three-frame clip per role, each
// its own object so that the clip started can be told by its address.

const BoneRecord BONES[] = {
    {0, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, 1, -1, -1},
    {1, 1, {0, 10, 0, 1}, {0, 0, 0, 1}, -1, -1, 0},
    {-1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, -1, -1, -1},
};
const uint8_t AUX[3] = {0, 0, 0};
const FloatConstChannel STILL = {AUX, 0, {0, 0, 0}, 0.0f, 0.0f, 0.0f};
// One channel and one type per bone of BONES; both bones share the same constant channel, so
// nothing but the root moves.
const void* const CHANNELS[2] = {&STILL, &STILL};
const uint8_t TYPES[2] = {FLOAT_CONST, FLOAT_CONST};
// One root position per frame. The height of 70 lets the position test tell a posed root from an
// untouched zero.
const RootTranslation ROOTS[3] = {{0, 70, 0}, {0, 70, 50}, {0, 70, 100}};

const MotionClip CLIPS[2][ROLE_COUNT] = {
#define CLIP \
  { 3, ROOTS, TYPES, CHANNELS }
    {CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP},
    {CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP, CLIP},
#undef CLIP
};
// In a start case: no clip starts, the one playing goes on.
constexpr ClipRole NO_ROLE = ROLE_COUNT;

const CharacterClips BOY_CLIPS = {&CLIPS[0][ROLE_WALK],
                                  &CLIPS[0][ROLE_RUN],
                                  &CLIPS[0][ROLE_TURN_AROUND],
                                  &CLIPS[0][ROLE_JUMP],
                                  &CLIPS[0][ROLE_JUMP_LAND],
                                  &CLIPS[0][ROLE_JUMP_RECOVER],
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr};
const CharacterClips GIRL_CLIPS = {&CLIPS[1][ROLE_WALK],
                                   &CLIPS[1][ROLE_RUN],
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &CLIPS[1][ROLE_WALK_SLOWING],
                                   &CLIPS[1][ROLE_STOP_WALK],
                                   &CLIPS[1][ROLE_START_RUN],
                                   &CLIPS[1][ROLE_STOP_RUN],
                                   &CLIPS[1][ROLE_TURN_AROUND_A],
                                   &CLIPS[1][ROLE_TURN_AROUND_B],
                                   &CLIPS[1][ROLE_STAND],
                                   &CLIPS[1][ROLE_IDLE_A],
                                   &CLIPS[1][ROLE_IDLE_B]};

const CharacterEntry ROWS[CHARACTER_COUNT] = {
    {0, nullptr, 0, nullptr, nullptr, 0, 0.0f, nullptr, nullptr, 0},
    {0, nullptr, 2, nullptr, nullptr, 0, 0.5f, BONES, &BOY_CLIPS, TEXTURE_RESOURCE_BOY},
    {0, nullptr, 2, nullptr, nullptr, 0, 0.5f, BONES, &GIRL_CLIPS, TEXTURE_RESOURCE_GIRL},
};

const MotionClip* clipOf(int who, ClipRole role) {
  return role == NO_ROLE ? nullptr : &CLIPS[who == CHARACTER_GIRL ? 1 : 0][role];
}

std::string roleOf(const MotionClip* clip) {
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < ROLE_COUNT; ++r)
      if (clip == &CLIPS[c][r]) return std::string(c ? "girl " : "boy ") + CLIP_ROLE_FIELDS[r].name;
  return "none";
}

// ---------------------------------------------------------------------------
// The random generator: seeds whose next draws are the ones a case needs.

uint32_t step(uint32_t s) { return s * 214013u + 2531011u; }
// A draw is bits 16 to 30 of the state after a step, so 0 to 32767. Seed 1 steps to 2745024, whose
// draw is 41.
int drawOf(uint32_t s) { return static_cast<int>((s >> 16) & 0x7fff); }

// Tries seeds from 1 upward until the first draws satisfy the wants in order, one want per draw.
// An empty list gives seed 1. The search has no other end, so the wants must be satisfiable:
// mod(100, 100) would match no draw.
uint32_t seedFor(const std::vector<std::function<bool(int)>>& wants) {
  for (uint32_t seed = 1;; ++seed) {
    uint32_t s = seed;
    bool ok = true;
    for (const auto& want : wants) {
      // The state is stepped before it is read, because the generator's first draw comes from the
      // state after the seed and not from the seed itself.
      s = step(s);
      if (!want(drawOf(s))) {
        ok = false;
        break;
      }
    }
    if (ok) return seed;
  }
}

std::function<bool(int)> mod(int n, int r) {
  return [=](int d) { return d % n == r; };
}
std::function<bool(int)> notMod(int n, int r) {
  return [=](int d) { return d % n != r; };
}

// Draws made since the generator held seed.
int drawsSince(uint32_t seed) {
  uint32_t s = seed;
  // Counts the steps that lead from seed to the generator's present state: 0 means that nothing
  // was drawn. After 15 steps without a match the answer is -1, which no test expects as a count.
  for (int n = 0; n < 16; ++n, s = step(s))
    if (s == randomState()) return n;
  return -1;
}

// The states ever kept between ticks.
const std::set<int> BOY_KEPT_STATES = {BOY_WALK, BOY_RUN, BOY_JUMP_LAND, BOY_JUMP_RECOVER};
const std::set<int> GIRL_KEPT_STATES = {GIRL_WALK, GIRL_WALK_SLOWING, GIRL_RUN, GIRL_STAND};

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setTraceSink(nullptr, nullptr);
    setBehaviourCharacters(ROWS);
    resetPlayer(motionPlayer);
    sceneState = SceneState{};
    sceneState.settings.animationSpeed = 100;
    resetBehaviour(behaviourState);
    seedRandom(1);
  }
  void TearDown() override {
    setBehaviourCharacters(nullptr);
    resetTraceSink();
    resetPlayer(motionPlayer);  // leave no fixture clip behind
  }
  // As the scene's character step calls it.
  void tick() {
    BehaviourState& b = behaviourState;
    b.state = tickBehaviour(characterPosition, matrices, b.state, b.pendingState, b.loopState, b.turnRate);
  }
  void start(int who) {
    sceneState.settings.characterType = who;
    initCharacter(who);
  }
  // The next tick reaches the end of the clip, or stays inside it.
  void armWrap() {
    motionPlayer.frame = static_cast<float>(motionPlayer.clip->frameCount - 1) - motionPlayer.speed * 0.5f;
  }
  void armNoWrap() { motionPlayer.frame = 0.0f; }

  // One matrix per bone of BONES; a tick writes the pose here.
  Mat4 matrices[2] = {};
};

// ---------------------------------------------------------------------------
// Set-up and start parameters

TEST_F(BehaviourTest, InitCharacterPicksTheSkeletonAndStartsTheWalk) {
  struct Case {
    int character;
    const char* line;
    int who;
  };
  const Case cases[] = {{CHARACTER_BOY, "boy skelton initialized\n", CHARACTER_BOY},
                        {CHARACTER_GIRL, "girl skelton initialized\n", CHARACTER_GIRL},
                        {CHARACTER_NONE, "boy skelton initialized\n", CHARACTER_BOY},
                        {7, "boy skelton initialized\n", CHARACTER_BOY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    resetPlayer(motionPlayer);
    motionPlayer.frame = 7.25f;
    sceneState.settings.animationSpeed = 50;
    TraceCapture capture;
    initCharacter(c.character);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], c.line);
    EXPECT_EQ(motionPlayer.boneTable, BONES);
    EXPECT_EQ(motionPlayer.clip, clipOf(c.who, ROLE_WALK)) << roleOf(motionPlayer.clip);
    EXPECT_EQ(motionPlayer.turnWord, 0);
    EXPECT_EQ(motionPlayer.speed, 0.5f);
    EXPECT_EQ(motionPlayer.blendTicks, 0);
    EXPECT_EQ(motionPlayer.frame, 0.25f);
    EXPECT_EQ(behaviourCharacter(), c.character);
  }
}

TEST_F(BehaviourTest, StartingValues) {
  // Each field starts at 9, a value none of them resets to, so a field left out by resetBehaviour
  // would show.
  BehaviourState s = {9, 9, 9, 9, 9};
  resetBehaviour(s);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.pendingState, -1);
  EXPECT_EQ(s.loopState, 0);
  EXPECT_EQ(s.decisionCountdown, 10);
  EXPECT_EQ(s.turnRate, 128);
}

TEST(ClipSpeed, SinglePrecisionProductsRoundedOnce) {
  struct Case {
    int animationSpeed;
    float speed, turnAround;  // at a speed factor of 1 and of 0.9
  };
  // The turn-around products of 5 and 10 differ when rounded after each
  // multiplication (0.044999994f, 0.089999988f).
  const Case cases[] = {
      {1, 0.009999999776482582f, 0.008999999612569809f},
      {5, 0.04999999888241291f, 0.044999998062849045f},
      {10, 0.09999999776482582f, 0.08999999612569809f},
      {33, 0.32999998331069946f, 0.296999990940094f},
      {50, 0.5f, 0.44999998807907104f},
      {99, 0.9899999499320984f, 0.890999972820282f},
      {100, 1.0f, 0.8999999761581421f},
      // Clamped into 1..100 first.
      {0, 0.009999999776482582f, 0.008999999612569809f},
      {-40, 0.009999999776482582f, 0.008999999612569809f},
      {101, 1.0f, 0.8999999761581421f},
      {1000000, 1.0f, 0.8999999761581421f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animationSpeed);
    EXPECT_EQ(clipSpeed(c.animationSpeed), c.speed);
    EXPECT_EQ(clipSpeed(c.animationSpeed, 0.9), c.turnAround);
  }
}

TEST(SteeringAmount, ScaledByTheAnimationSpeedTruncatingTowardZero) {
  struct Case {
    int turn, animationSpeed, amount;
  };
  const Case cases[] = {
      {128, 100, 128},
      {128, 50, 64},
      {128, 99, 126},
      {128, 1, 1},
      {-128, 1, -1},
      {-128, 99, -126},
      {-128, 50, -64},
      {0, 100, 0},
      {127, 50, 63},
      {-127, 50, -63},
      // Only the low 16 bits of the rate count, sign-extended.
      {0x10080, 100, 128},
      {0x8000, 100, -32768},
      {0xffff, 100, -1},
      // Clamped speeds.
      {128, 0, 1},
      {-128, -7, -1},
      {128, 250, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turn << " at " << c.animationSpeed);
    EXPECT_EQ(steeringAmount(c.turn, c.animationSpeed), c.amount);
  }
}

// ---------------------------------------------------------------------------
// Decisions

TEST_F(BehaviourTest, CountdownDelaysTheDecisionWithoutDrawing) {
  start(1);
  behaviourState.state = BOY_WALK;
  behaviourState.decisionCountdown = 10;
  const uint32_t seed = seedFor({notMod(5, 0)});
  seedRandom(seed);
  int32_t pending = GIRL_STAND;
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(chooseNextState(pending), BOY_WALK);
    EXPECT_EQ(behaviourState.decisionCountdown, 10 - i);
    EXPECT_EQ(drawsSince(seed), 0);
    EXPECT_EQ(pending, GIRL_STAND);
  }
  EXPECT_EQ(chooseNextState(pending), BOY_WALK);  // the tenth decides
  EXPECT_EQ(drawsSince(seed), 3);
  EXPECT_EQ(pending, NO_PENDING_STATE);
  // A kept state goes on deciding at every wrap, the countdown falling.
  EXPECT_EQ(behaviourState.decisionCountdown, 0);
  seedRandom(seedFor({notMod(5, 0)}));
  chooseNextState(pending);
  EXPECT_EQ(behaviourState.decisionCountdown, -1);
}

// One call of chooseNextState with its inputs and everything it may change. drawsMade can exceed
// the number of wants: the remaining draws are made too, but their values do not affect the
// result.
struct DecisionCase {
  const char* title;
  int who;
  int state;
  std::vector<std::function<bool(int)>> draws;  // what the next draws must be
  int result;
  int drawsMade;
  int countdownAfter;  // from a countdown of 1
  int pendingAfter;    // from pendingState -1 (the boy's from 30)
  int turnRateAfter;   // from 128
};

TEST_F(BehaviourTest, DecisionBranches) {
  const int KEEP = 0;  // countdown 1 - 1
  const int NONE = NO_PENDING_STATE;
  const DecisionCase cases[] = {
      // The boy: three draws unless the first picks the walk or run change.
      {"boy walk to run", 1, BOY_WALK, {mod(5, 0)}, BOY_RUN, 1, 5, NONE, 128},
      {"boy keeps walking", 1, BOY_WALK, {notMod(5, 0), notMod(4, 0), notMod(3, 0)}, BOY_WALK, 3, KEEP, NONE, 128},
      {"boy walking ignores the jump draw", 1, BOY_WALK, {notMod(5, 0), mod(4, 0)}, BOY_WALK, 3, KEEP, NONE, 128},
      {"boy walking ignores the turn draw",
       1,
       BOY_WALK,
       {notMod(5, 0), notMod(4, 0), mod(3, 0)},
       BOY_WALK,
       3,
       KEEP,
       NONE,
       128},
      {"boy run to walk", 1, BOY_RUN, {mod(5, 0)}, BOY_WALK, 1, 5, NONE, 128},
      {"boy jumps", 1, BOY_RUN, {notMod(5, 0), mod(4, 0)}, BOY_JUMP, 2, 5, NONE, 128},
      {"boy turns around", 1, BOY_RUN, {notMod(5, 0), notMod(4, 0), mod(3, 0)}, BOY_TURN_AROUND, 3, 5, NONE, -128},
      {"boy keeps running", 1, BOY_RUN, {notMod(5, 0), notMod(4, 0), notMod(3, 0)}, BOY_RUN, 3, KEEP, NONE, 128},
      {"boy in the jump keeps it",
       1,
       BOY_JUMP_LAND,
       {mod(5, 0), mod(4, 0), mod(3, 0)},
       BOY_JUMP_LAND,
       3,
       KEEP,
       NONE,
       128},
      // The girl walking.
      {"girl stops walking (0)", 2, GIRL_WALK, {mod(100, 0)}, GIRL_WALK, 1, 2, GIRL_STAND, 128},
      {"girl stops walking (39)", 2, GIRL_WALK, {mod(100, 39)}, GIRL_WALK, 1, 2, GIRL_STAND, 128},
      {"girl slows (40)", 2, GIRL_WALK, {mod(100, 40)}, GIRL_WALK_SLOWING, 1, 1, NONE, 128},
      {"girl slows (69)", 2, GIRL_WALK, {mod(100, 69)}, GIRL_WALK_SLOWING, 1, 1, NONE, 128},
      {"girl keeps walking (70)", 2, GIRL_WALK, {mod(100, 70)}, GIRL_WALK, 1, KEEP, NONE, 128},
      {"girl keeps walking (99)", 2, GIRL_WALK, {mod(100, 99)}, GIRL_WALK, 1, KEEP, NONE, 128},
      {"girl slowing always stops", 2, GIRL_WALK_SLOWING, {}, GIRL_WALK_SLOWING, 0, 2, GIRL_STAND, 128},
      // Running.
      {"girl stops running (49)", 2, GIRL_RUN, {mod(100, 49)}, GIRL_RUN, 1, 2, GIRL_STAND, 128},
      {"girl keeps running (50)", 2, GIRL_RUN, {mod(100, 50)}, GIRL_RUN, 1, KEEP, NONE, 128},
      // Standing.
      {"girl idleA (0)", 2, GIRL_STAND, {mod(100, 0)}, GIRL_IDLE_A, 1, KEEP, NONE, 128},
      {"girl idleA (19)", 2, GIRL_STAND, {mod(100, 19)}, GIRL_IDLE_A, 1, KEEP, NONE, 128},
      {"girl idleB (20)", 2, GIRL_STAND, {mod(100, 20)}, GIRL_IDLE_B, 1, KEEP, NONE, 128},
      {"girl idleB (39)", 2, GIRL_STAND, {mod(100, 39)}, GIRL_IDLE_B, 1, KEEP, NONE, 128},
      {"girl turnAroundA (40)", 2, GIRL_STAND, {mod(100, 40)}, GIRL_TURN_AROUND_A, 1, KEEP, NONE, -128},
      {"girl turnAroundA (49)", 2, GIRL_STAND, {mod(100, 49)}, GIRL_TURN_AROUND_A, 1, KEEP, NONE, -128},
      {"girl turnAroundB (50)", 2, GIRL_STAND, {mod(100, 50)}, GIRL_TURN_AROUND_B, 1, KEEP, NONE, -128},
      {"girl turnAroundB (59)", 2, GIRL_STAND, {mod(100, 59)}, GIRL_TURN_AROUND_B, 1, KEEP, NONE, -128},
      {"girl walks (60)", 2, GIRL_STAND, {mod(100, 60)}, GIRL_WALK, 1, 5, NONE, 128},
      {"girl walks (64)", 2, GIRL_STAND, {mod(100, 64)}, GIRL_WALK, 1, 5, NONE, 128},
      {"girl slows (65)", 2, GIRL_STAND, {mod(100, 65)}, GIRL_WALK_SLOWING, 1, 1, NONE, 128},
      {"girl slows (69)", 2, GIRL_STAND, {mod(100, 69)}, GIRL_WALK_SLOWING, 1, 1, NONE, 128},
      {"girl runs (70)", 2, GIRL_STAND, {mod(100, 70)}, GIRL_START_RUN, 1, 5, NONE, 128},
      {"girl runs (74)", 2, GIRL_STAND, {mod(100, 74)}, GIRL_START_RUN, 1, 5, NONE, 128},
      {"girl keeps standing (75)", 2, GIRL_STAND, {mod(100, 75)}, GIRL_STAND, 1, KEEP, NONE, 128},
      {"girl keeps standing (99)", 2, GIRL_STAND, {mod(100, 99)}, GIRL_STAND, 1, KEEP, NONE, 128},
      // States without a decision, and no character.
      {"girl in another state", 2, GIRL_TURN_AROUND_A, {}, GIRL_TURN_AROUND_A, 0, KEEP, NONE, 128},
      {"no character", 0, 0, {}, 0, 0, KEEP, NONE, 128},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.title);
    start(c.who);
    resetBehaviour(behaviourState);
    behaviourState.state = c.state;
    behaviourState.decisionCountdown = 1;
    int32_t pending = c.who == CHARACTER_BOY ? GIRL_STAND : NO_PENDING_STATE;
    const uint32_t seed = seedFor(c.draws);
    seedRandom(seed);
    EXPECT_EQ(chooseNextState(pending), c.result);
    EXPECT_EQ(drawsSince(seed), c.drawsMade);
    EXPECT_EQ(behaviourState.decisionCountdown, c.countdownAfter);
    EXPECT_EQ(pending, c.pendingAfter);
    EXPECT_EQ(behaviourState.turnRate, c.turnRateAfter);
    EXPECT_EQ(behaviourState.state, c.state);  // chooseNextState only reads it
  }
}

// ---------------------------------------------------------------------------
// Clips started at a wrap

struct StartCase {
  int who;
  int state;  // as chooseNextState returns it (the countdown keeps it)
  int loopBefore, pendingBefore;
  ClipRole role;  // NO_ROLE: the clip playing goes on
  int turnWord;
  double speedFactor;
  int blend;
  int loopAfter, pendingAfter, kept;
};

TEST_F(BehaviourTest, StartTables) {
  const int NONE = NO_PENDING_STATE;
  const StartCase cases[] = {
      // The boy.
      {1, BOY_WALK, BOY_WALK, NONE, ROLE_WALK, 0, 1.0, 0, BOY_WALK, NONE, BOY_WALK},
      {1, BOY_WALK, BOY_RUN, NONE, ROLE_WALK, 0, 1.0, 20, BOY_WALK, NONE, BOY_WALK},
      {1, BOY_RUN, BOY_RUN, NONE, ROLE_RUN, 0, 1.0, 0, BOY_RUN, NONE, BOY_RUN},
      {1, BOY_RUN, BOY_WALK, NONE, ROLE_RUN, 0, 1.0, 10, BOY_RUN, NONE, BOY_RUN},
      {1, BOY_TURN_AROUND, BOY_RUN, NONE, ROLE_TURN_AROUND, 0x8000, 0.9, 3, BOY_RUN, NONE, BOY_RUN},
      {1, BOY_JUMP, BOY_RUN, NONE, ROLE_JUMP, 0, 1.0, 5, BOY_RUN, NONE, BOY_JUMP_LAND},
      {1, BOY_JUMP_LAND, BOY_RUN, NONE, ROLE_JUMP_LAND, 0, 1.0, 5, BOY_RUN, NONE, BOY_JUMP_RECOVER},
      {1, BOY_JUMP_RECOVER, BOY_RUN, NONE, ROLE_JUMP_RECOVER, 0, 1.0, 5, BOY_RUN, NONE, BOY_RUN},
      {1, GIRL_STAND, BOY_RUN, NONE, NO_ROLE, 0, 1.0, 0, BOY_RUN, NONE, GIRL_STAND},  // not a state of his
      // The boy's table knows no pending stop.
      {1, BOY_WALK, BOY_WALK, GIRL_STAND, ROLE_WALK, 0, 1.0, 0, BOY_WALK, GIRL_STAND, BOY_WALK},
      // The girl.
      {2, GIRL_WALK, GIRL_WALK, NONE, ROLE_WALK, 0, 1.0, 0, GIRL_WALK, NONE, GIRL_WALK},
      {2, GIRL_WALK, GIRL_STAND, NONE, ROLE_WALK, 0, 1.0, 10, GIRL_WALK, NONE, GIRL_WALK},
      {2, GIRL_WALK_SLOWING, GIRL_WALK_SLOWING, NONE, ROLE_WALK_SLOWING, 0, 1.0, 5, GIRL_WALK_SLOWING, NONE,
       GIRL_WALK_SLOWING},
      {2, GIRL_WALK_SLOWING, GIRL_WALK, NONE, ROLE_WALK_SLOWING, 0, 1.0, 10, GIRL_WALK_SLOWING, NONE,
       GIRL_WALK_SLOWING},
      {2, GIRL_WALK, GIRL_WALK, GIRL_STAND, ROLE_STOP_WALK, 0, 1.0, 5, GIRL_WALK, NONE, GIRL_STAND},
      {2, GIRL_WALK_SLOWING, GIRL_WALK_SLOWING, GIRL_STAND, ROLE_STOP_WALK, 0, 1.0, 5, GIRL_WALK_SLOWING, NONE,
       GIRL_STAND},
      {2, GIRL_STOP_WALK, GIRL_WALK, NONE, ROLE_STOP_WALK, 0, 1.0, 5, GIRL_WALK, NONE, NONE},
      {2, GIRL_START_RUN, GIRL_STAND, NONE, ROLE_START_RUN, 0, 1.0, 10, GIRL_STAND, NONE, GIRL_RUN},
      {2, GIRL_START_RUN, GIRL_STAND, GIRL_STAND, ROLE_START_RUN, 0, 1.0, 10, GIRL_STAND, GIRL_STAND, GIRL_RUN},
      {2, GIRL_RUN, GIRL_RUN, NONE, ROLE_RUN, 0, 1.0, 5, GIRL_RUN, NONE, GIRL_RUN},
      {2, GIRL_RUN, GIRL_STAND, NONE, ROLE_RUN, 0, 1.0, 10, GIRL_RUN, NONE, GIRL_RUN},
      {2, GIRL_RUN, GIRL_RUN, GIRL_STAND, ROLE_STOP_RUN, 0, 1.0, 5, GIRL_RUN, NONE, GIRL_STAND},
      {2, GIRL_TURN_AROUND_A, GIRL_STAND, NONE, ROLE_TURN_AROUND_A, 0x8000, 1.0, 10, GIRL_STAND, NONE, GIRL_STAND},
      {2, GIRL_TURN_AROUND_B, GIRL_STAND, NONE, ROLE_TURN_AROUND_B, 0x8000, 1.0, 10, GIRL_STAND, NONE, GIRL_STAND},
      {2, GIRL_STAND, GIRL_STAND, NONE, ROLE_STAND, 0, 1.0, 5, GIRL_STAND, NONE, GIRL_STAND},
      {2, GIRL_STAND, GIRL_WALK, NONE, ROLE_STAND, 0, 1.0, 10, GIRL_STAND, NONE, GIRL_STAND},
      {2, GIRL_IDLE_A, GIRL_STAND, NONE, ROLE_IDLE_A, 0, 1.0, 5, GIRL_STAND, NONE, GIRL_STAND},
      {2, GIRL_IDLE_B, GIRL_STAND, NONE, ROLE_IDLE_B, 0, 1.0, 5, GIRL_STAND, NONE, GIRL_STAND},
      // States no table knows.
      {2, 99, GIRL_STAND, NONE, NO_ROLE, 0, 1.0, 0, GIRL_STAND, NONE, 99},
      {2, -1, GIRL_STAND, GIRL_STAND, NO_ROLE, 0, 1.0, 0, GIRL_STAND, GIRL_STAND, -1},
  };
  for (int speed : {100, 37}) {
    for (const StartCase& c : cases) {
      SCOPED_TRACE(testing::Message() << (c.who == CHARACTER_BOY ? "boy" : "girl") << " state " << c.state << " loop "
                                      << c.loopBefore << " pending " << c.pendingBefore << " speed " << speed);
      resetPlayer(motionPlayer);
      sceneState.settings.animationSpeed = speed;
      start(c.who);
      behaviourState = {c.state, c.pendingBefore, c.loopBefore, 100, 128};
      // The clip playing before: one no table row starts.
      const MotionClip* before = clipOf(c.who, c.who == CHARACTER_BOY ? ROLE_JUMP : ROLE_IDLE_B);
      startClip(motionPlayer, before, 0x1234, 0.75f, 7);
      armWrap();
      tick();
      EXPECT_EQ(behaviourState.state, c.kept);
      EXPECT_EQ(behaviourState.loopState, c.loopAfter);
      EXPECT_EQ(behaviourState.pendingState, c.pendingAfter);
      if (c.role == NO_ROLE) {
        EXPECT_EQ(motionPlayer.clip, before) << roleOf(motionPlayer.clip);
        EXPECT_EQ(motionPlayer.blendTicks, 7);
        continue;
      }
      EXPECT_EQ(motionPlayer.clip, clipOf(c.who, c.role)) << roleOf(motionPlayer.clip);
      EXPECT_EQ(motionPlayer.turnWord, static_cast<int16_t>(c.turnWord));
      EXPECT_EQ(motionPlayer.speed, clipSpeed(speed, c.speedFactor));
      EXPECT_EQ(motionPlayer.blendTicks, c.blend);
      EXPECT_EQ(motionPlayer.blendCounter, 0);
      EXPECT_EQ(motionPlayer.firstTick, 1);
    }
  }
}

TEST_F(BehaviourTest, NoClipStartsInsideTheClip) {
  start(2);
  behaviourState = {GIRL_STAND, NO_PENDING_STATE, GIRL_STAND, 1, 128};
  const MotionClip* playing = motionPlayer.clip;
  seedRandom(seedFor({mod(100, 0)}));
  armNoWrap();
  tick();
  EXPECT_EQ(motionPlayer.clip, playing);
  EXPECT_EQ(behaviourState.decisionCountdown, 1);  // no decision either
  EXPECT_EQ(behaviourState.state, GIRL_STAND);
}

TEST_F(BehaviourTest, OutOfRangeSpeedIsClampedAtTheStart) {
  struct Case {
    int animationSpeed;
    float speed;
  };
  const Case cases[] = {{0, clipSpeed(1)}, {-100, clipSpeed(1)}, {101, 1.0f}, {5000, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animationSpeed);
    resetPlayer(motionPlayer);
    sceneState.settings.animationSpeed = c.animationSpeed;
    start(1);
    EXPECT_EQ(motionPlayer.speed, c.speed);
    behaviourState = {BOY_RUN, NO_PENDING_STATE, BOY_RUN, 100, 128};
    armWrap();
    tick();
    EXPECT_EQ(motionPlayer.clip, clipOf(1, ROLE_RUN));
    EXPECT_EQ(motionPlayer.speed, c.speed);
  }
}

// ---------------------------------------------------------------------------
// Steering and position

struct SteerCase {
  int who, state;
  bool steers;
};

TEST_F(BehaviourTest, SteeringFollowsTheStateAtTheStartOfTheTick) {
  const SteerCase cases[] = {
      {1, BOY_WALK, true},
      {1, BOY_RUN, true},
      {1, BOY_JUMP_LAND, true},
      {1, BOY_JUMP_RECOVER, true},
      {1, BOY_TURN_AROUND, false},
      {1, BOY_JUMP, false},
      {1, GIRL_STAND, false},  // not a state of his
      {2, GIRL_WALK, true},
      {2, GIRL_WALK_SLOWING, true},
      {2, GIRL_STOP_WALK, true},
      {2, GIRL_START_RUN, true},
      {2, GIRL_RUN, true},
      {2, GIRL_STOP_RUN, true},
      {2, GIRL_STAND, false},
      {2, GIRL_TURN_AROUND_A, false},
      {2, GIRL_TURN_AROUND_B, false},
      {2, GIRL_IDLE_A, false},
      {2, GIRL_IDLE_B, false},
      // States no table knows, and no character.
      {2, 3, false},
      {2, -1, false},
      {0, 0, false},
      {0, 5, false},
  };
  for (int turn : {128, -128}) {
    for (const SteerCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "character " << c.who << " state " << c.state << " turn " << turn);
      resetPlayer(motionPlayer);
      start(c.who);
      behaviourState = {c.state, NO_PENDING_STATE, STARTING_STATE, 100, turn};
      armNoWrap();
      MotionPlayer expected = motionPlayer;
      turnPlayer(expected, c.steers ? turn : 0);
      tick();
      EXPECT_EQ(motionPlayer.heading.y, expected.heading.y);
      EXPECT_EQ(motionPlayer.heading.w, expected.heading.w);
      if (c.steers) {
        EXPECT_NE(motionPlayer.heading.y, 0.0f);
      }
    }
  }
}

TEST_F(BehaviourTest, SlowestSpeedCurvesOneWayOnly) {
  start(1);
  sceneState.settings.animationSpeed = 1;
  behaviourState = {BOY_WALK, NO_PENDING_STATE, BOY_WALK, 100, 128};
  armNoWrap();
  tick();
  const Quat after128 = motionPlayer.heading;
  EXPECT_NE(after128.y, 0.0f);  // 1 unit asked, 2 turned
  resetPlayer(motionPlayer);
  start(1);
  behaviourState = {BOY_WALK, NO_PENDING_STATE, BOY_WALK, 100, -128};
  armNoWrap();
  tick();
  EXPECT_EQ(motionPlayer.heading.y, 0.0f);  // -1 asked, nothing turned
  EXPECT_EQ(motionPlayer.heading.w, 1.0f);
}

TEST_F(BehaviourTest, PositionIsTheTranslationOfBoneZero) {
  start(1);
  behaviourState = {BOY_WALK, NO_PENDING_STATE, BOY_WALK, 100, 128};
  for (int i = 0; i < 3; ++i) {
    armNoWrap();
    tick();
    EXPECT_EQ(characterPosition.x, matrices[0].m[3][0]);
    EXPECT_EQ(characterPosition.y, matrices[0].m[3][1]);
    EXPECT_EQ(characterPosition.z, matrices[0].m[3][2]);
    EXPECT_EQ(characterPosition.w, matrices[0].m[3][3]);
  }
  EXPECT_NE(characterPosition.y, 0.0f);  // the clip's root height
}

TEST_F(BehaviourTest, TickWithoutAClipChangesNothing) {
  resetPlayer(motionPlayer);
  characterPosition = {1, 2, 3, 1};
  int32_t pending = NO_PENDING_STATE, loop = BOY_WALK;
  EXPECT_EQ(tickBehaviour(characterPosition, matrices, BOY_RUN, pending, loop, 128), BOY_RUN);
  EXPECT_EQ(characterPosition.x, 1.0f);
}

// ---------------------------------------------------------------------------
// Scripted runs

TEST_F(BehaviourTest, GirlStopsStandsTurnsAroundAndStandsAgain) {
  start(2);
  behaviourState = {GIRL_WALK, NO_PENDING_STATE, GIRL_WALK, 1, 128};

  // Walking, the countdown runs out: draw 10 stops her on this very tick.
  seedRandom(seedFor({mod(100, 10)}));
  armWrap();
  MotionPlayer expected = motionPlayer;
  tick();
  EXPECT_EQ(motionPlayer.clip, clipOf(2, ROLE_STOP_WALK));
  EXPECT_EQ(motionPlayer.blendTicks, 5);
  EXPECT_EQ(behaviourState.state, GIRL_STAND);
  EXPECT_EQ(behaviourState.pendingState, NO_PENDING_STATE);
  EXPECT_EQ(behaviourState.decisionCountdown, 2);
  // The tick began walking, so it still steered.
  turnPlayer(expected, 0);
  turnPlayer(expected, 128);
  EXPECT_EQ(motionPlayer.heading.y, expected.heading.y);

  // End of stopWalk: no decision yet, stand starts blending over 10 ticks
  // since the last loop was the walk. Standing does not steer.
  const uint32_t quiet = randomState();
  armWrap();
  expected = motionPlayer;
  tick();
  turnPlayer(expected, 0);  // the wrap's turn word
  turnPlayer(expected, 0);  // no steering
  EXPECT_EQ(motionPlayer.clip, clipOf(2, ROLE_STAND));
  EXPECT_EQ(motionPlayer.blendTicks, 10);
  EXPECT_EQ(behaviourState.loopState, GIRL_STAND);
  EXPECT_EQ(behaviourState.decisionCountdown, 1);
  EXPECT_EQ(randomState(), quiet);
  EXPECT_EQ(motionPlayer.heading.y, expected.heading.y);

  // End of stand: draw 45 flips the turn rate and turns around.
  seedRandom(seedFor({mod(100, 45)}));
  armWrap();
  tick();
  EXPECT_EQ(motionPlayer.clip, clipOf(2, ROLE_TURN_AROUND_A));
  EXPECT_EQ(motionPlayer.blendTicks, 10);
  EXPECT_EQ(motionPlayer.turnWord, static_cast<int16_t>(0x8000));
  EXPECT_EQ(behaviourState.state, GIRL_STAND);
  EXPECT_EQ(behaviourState.turnRate, -128);

  // End of the turn-around: a half turn, and a decision at once; 80 keeps
  // standing, which restarts stand with the repeat blend.
  const Quat headingBefore = motionPlayer.heading;
  seedRandom(seedFor({mod(100, 80)}));
  armWrap();
  tick();
  EXPECT_NEAR(motionPlayer.heading.y * headingBefore.y + motionPlayer.heading.w * headingBefore.w, 0.0f, 1e-3f);
  EXPECT_EQ(motionPlayer.clip, clipOf(2, ROLE_STAND));
  EXPECT_EQ(motionPlayer.blendTicks, 5);
  EXPECT_EQ(behaviourState.decisionCountdown, -1);
}

TEST_F(BehaviourTest, GirlRunningStopsThroughStopRun) {
  start(2);
  behaviourState = {GIRL_RUN, NO_PENDING_STATE, GIRL_RUN, 1, 128};
  seedRandom(seedFor({mod(100, 20)}));
  armWrap();
  tick();
  EXPECT_EQ(motionPlayer.clip, clipOf(2, ROLE_STOP_RUN));
  EXPECT_EQ(behaviourState.state, GIRL_STAND);
  EXPECT_EQ(behaviourState.pendingState, NO_PENDING_STATE);
}

TEST_F(BehaviourTest, BoyTurnsAroundFromTheRunAndRunsOnTheOtherCurve) {
  start(1);
  behaviourState = {BOY_RUN, NO_PENDING_STATE, BOY_RUN, 1, 128};
  seedRandom(seedFor({notMod(5, 0), notMod(4, 0), mod(3, 0)}));
  armWrap();
  MotionPlayer expected = motionPlayer;
  tick();
  EXPECT_EQ(motionPlayer.clip, clipOf(1, ROLE_TURN_AROUND));
  EXPECT_EQ(motionPlayer.speed, clipSpeed(100, 0.9));
  EXPECT_EQ(behaviourState.state, BOY_RUN);  // kept: the run, so he steers on
  EXPECT_EQ(behaviourState.turnRate, -128);
  EXPECT_EQ(behaviourState.decisionCountdown, 5);
  // This tick still steered with the old rate.
  turnPlayer(expected, 0);
  turnPlayer(expected, 128);
  EXPECT_EQ(motionPlayer.heading.y, expected.heading.y);

  // Inside the turn-around he steers with the new rate.
  armNoWrap();
  expected = motionPlayer;
  tick();
  turnPlayer(expected, -128);
  EXPECT_EQ(motionPlayer.heading.y, expected.heading.y);

  // Its wrap turns a half turn; the countdown keeps the run, which starts
  // without a blend since the loop state is still the run.
  armWrap();
  tick();
  EXPECT_EQ(motionPlayer.clip, clipOf(1, ROLE_RUN));
  EXPECT_EQ(motionPlayer.blendTicks, 0);
  EXPECT_EQ(behaviourState.decisionCountdown, 4);
}

TEST_F(BehaviourTest, BoyJumpSequenceRunsOnAfterThreeClips) {
  start(1);
  behaviourState = {BOY_RUN, NO_PENDING_STATE, BOY_RUN, 1, 128};
  seedRandom(seedFor({notMod(5, 0), mod(4, 0)}));
  const ClipRole expected[] = {ROLE_JUMP, ROLE_JUMP_LAND, ROLE_JUMP_RECOVER, ROLE_RUN};
  const int kept[] = {BOY_JUMP_LAND, BOY_JUMP_RECOVER, BOY_RUN, BOY_RUN};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    armWrap();
    tick();
    EXPECT_EQ(motionPlayer.clip, clipOf(1, expected[i])) << roleOf(motionPlayer.clip);
    EXPECT_EQ(behaviourState.state, kept[i]);
  }
  EXPECT_EQ(motionPlayer.blendTicks, 0);
}

TEST_F(BehaviourTest, ManyTicksStayInsideTheKeptStates) {
  // A long run through the fixture: only the states the tables keep ever
  // show up between ticks, for both characters.
  for (int who : {CHARACTER_BOY, CHARACTER_GIRL}) {
    SCOPED_TRACE(who);
    resetPlayer(motionPlayer);
    start(who);
    resetBehaviour(behaviourState);
    seedRandom(12345);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
      tick();
      seen.insert(behaviourState.state);
      ASSERT_TRUE(behaviourState.pendingState == NO_PENDING_STATE || behaviourState.pendingState == GIRL_STAND);
    }
    const std::set<int> allowed = who == CHARACTER_BOY ? BOY_KEPT_STATES : GIRL_KEPT_STATES;
    for (int s : seen) EXPECT_TRUE(allowed.count(s)) << s;
    EXPECT_EQ(seen, allowed);
  }
}

TEST_F(BehaviourTest, CompiledInCharactersRunLong) {
  // The real clips through the real tables: every role a state can start
  // is there, and only the kept states show between ticks.
  setBehaviourCharacters(nullptr);
  for (int who : {CHARACTER_BOY, CHARACTER_GIRL}) {
    SCOPED_TRACE(who);
    const CharacterEntry& row = characterCatalogue[who];
    ASSERT_NE(row.clips, nullptr);
    ValidationMessage why;
    ASSERT_TRUE(validateClip(*row.clips->walk, countBones(row.boneTable), &why)) << why.text;
    for (const StateStart& s : stateStarts(who))
      EXPECT_NE(roleClip(*row.clips, s.role), nullptr) << CLIP_ROLE_FIELDS[s.role].name;
    std::vector<Mat4> bones(static_cast<size_t>(countBones(row.boneTable)));
    resetPlayer(motionPlayer);
    sceneState.settings.characterType = who;
    sceneState.settings.animationSpeed = 100;
    initCharacter(who);
    resetBehaviour(behaviourState);
    seedRandom(2024);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
      BehaviourState& b = behaviourState;
      const MotionClip* before = motionPlayer.clip;
      b.state = tickBehaviour(characterPosition, bones.data(), b.state, b.pendingState, b.loopState, b.turnRate);
      ASSERT_NE(motionPlayer.clip, nullptr);
      if (motionPlayer.clip != before) {
        ASSERT_LT(motionPlayer.speed, motionPlayer.clip->frameCount - 1.0f);
      }
      seen.insert(b.state);
    }
    const std::set<int> allowed = who == CHARACTER_BOY ? BOY_KEPT_STATES : GIRL_KEPT_STATES;
    EXPECT_EQ(seen, allowed);
  }
}

}  // namespace
